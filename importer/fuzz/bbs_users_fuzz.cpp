// libFuzzer target: arbitrary bytes as the records of a USERS.BBS, through
// the conversion into import nodes, the list and the records of USERS.NEW.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/bbs_user.h"
#include "formats/user_record.h"
#include "importer/bbs_sub_date.h"
#include "importer/import_list.h"
#include "importer/import_records.h"
#include "kit/keys.h"
#include "kit/text_dates.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A date given back is what its digits pack into, a day the calendar lacks
// included. The packing of a month 00 loses a digit, so only a date of
// another month is sure to survive the round trip, in the century its
// two-digit year names.
void CheckSubDate(kit::PackedDate date, std::string_view shortDate) {
  if (date == 0 || shortDate.substr(0, 2) == "00") return;
  const std::string text = kit::DateToText(date);
  Check(kit::TextToDate(text) == date);
  const int year = std::stoi(text.substr(6, 4));
  Check(year >= 1960 && year <= 2059);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 8) {
    const std::string shortDate(reinterpret_cast<const char*>(data), 8);
    CheckSubDate(importer::SubDateFromBbs(shortDate), shortDate);
  }

  importer::ImportList list;
  std::size_t taken = 0;
  for (std::size_t at = 0; at < size; at += formats::kBbsUserSize) {
    formats::BbsUser user;
    // A short last record is what a damaged file ends with; zero-filled here.
    std::copy_n(data + at, std::min(formats::kBbsUserSize, size - at), user.bytes.begin());
    const importer::ImportNode node = importer::NodeFromBbsUser(user, 25110);
    Check(node.name.size() <= importer::kImportNameLength);
    Check(node.attribute == formats::kNormalUpdate || node.attribute == formats::kDeleteUser);
    CheckSubDate(node.subDate, user.SubDate());
    const kit::UserKey key =
        static_cast<kit::UserKey>(kit::DecodeNumber(static_cast<std::uint32_t>(node.userKey), 4));
    Check(key >= 1000000 && key <= 1999999);
    if (list.InsertSortedCut(node)) ++taken;
  }
  Check(list.Size() == taken);

  std::string previous;
  bool first = true;
  list.ForEachInOrder([&](const importer::ImportNode& node) {
    const formats::UserRecord record = importer::RecordFromNode(node);
    Check(record.Name() == node.name);
    Check(record.SubDate() == node.subDate && record.StoredKey() == node.userKey);
    const std::string upper = kit::UpperText(node.name);
    Check(first || previous < upper);
    previous = upper;
    first = false;
  });
  return 0;
}
