// Writes USERS.TDB and USERS.BBS for the importer benchmark into a directory:
// an existing database of `existing` users and a BBS file of `bbs` users, of
// whom every fourth is already in the database (in other letter case) and
// every tenth appears twice.
//
//   importer_inputs DIR [existing] [bbs]
//
// With --durable-copy it instead writes a copy of a file the way the importer
// writes USERS.NEW (a temporary file, synced, renamed over the target, the
// directory synced): what that alone costs, the floor under the import.
//
//   importer_inputs --durable-copy FROM TO

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/bbs_user.h"
#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/record_file.h"

namespace {

std::string UserName(long i) {
  static const char* const kFirst[] = {"John", "Mary", "Peter", "Anna", "Mark", "Ruth", "Paul"};
  return std::string(kFirst[i % 7]) + " Tester " + std::to_string(i);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// In name order, as the manager keeps the file.
void WriteDatabase(const std::string& dir, long count) {
  std::vector<long> order(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [](long a, long b) {
    return formats::NameSortsBefore(UserName(a * 2), UserName(b * 2));
  });
  platform::RecordFile file;
  file.Assign(dir + "/USERS.TDB");
  file.Rewrite(formats::kUserRecordSize);
  for (long i : order) {
    formats::UserRecord record;
    record.SetName(UserName(i * 2));
    record.EncodeKey(static_cast<kit::UserKey>(1000000 + i));
    record.SetSecurity(20);
    record.SetAttribute(formats::kNormalUpdate);
    record.SetLastUpdate(kit::TextToDate("01-02-2020"));
    record.SetSubDate(kit::TextToDate("03-04-2030"));
    file.Write(record.bytes());
  }
  file.Close();
}

void WriteBbsUsers(const std::string& dir, long count) {
  platform::RecordFile file;
  file.Assign(dir + "/USERS.BBS");
  file.Rewrite(formats::kBbsUserSize);
  for (long i = 0; i < count; ++i) {
    formats::BbsUser user;
    const long n = i % 10 == 9 ? i - 1 : i;
    user.SetName(n % 4 == 0 ? Lower(UserName(n * 2)) : UserName(n * 2 + 1));
    user.SetSubDate(i % 3 == 0 ? "00-00-00" : "05-17-" + std::to_string(10 + i % 90));
    user.SetSecurity(static_cast<std::uint16_t>(i % 500));
    user.SetDeleted(i % 50 == 0);
    file.Write(user.bytes);
  }
  file.Close();
}

int DurableCopy(const std::string& from, const std::string& to) {
  platform::RecordFile source;
  source.Assign(from);
  if (!source.Reset(1)) {
    (void)std::fprintf(stderr, "cannot open %s\n", from.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source.FileSize()));
  source.ReadBlock(bytes);
  source.Close();
  const std::string temp = to + ".TMP";
  platform::RecordFile copy;
  copy.Assign(temp);
  copy.Rewrite(1);
  copy.WriteBlock(bytes);
  copy.Close();
  platform::ReplaceFile(temp, to);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--durable-copy") return DurableCopy(argv[2], argv[3]);
  if (argc < 2) {
    (void)std::fprintf(stderr, "usage: importer_inputs DIR [existing] [bbs]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const long existing = argc > 2 ? std::atol(argv[2]) : 30000;
  const long bbs = argc > 3 ? std::atol(argv[3]) : 30000;
  WriteDatabase(dir, existing);
  WriteBbsUsers(dir, bbs);
  std::printf("%ld users in USERS.TDB, %ld in USERS.BBS\n", existing, bbs);
  return 0;
}
