// Writes a USERS.TDB of N users in name order, straight to the file (an
// insert per user would rewrite the file N times), for the benchmarks.
//
//   gen_users COUNT [FILE]     FILE defaults to USERS.TDB

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/site_tag.h"
#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "platform/system.h"

namespace {

// Both name tables must stay in ascending order. Nothing is sorted later: main counts through them
// and writes the names as they come.
const std::vector<std::string> kFirstNames = {
    "Aaron", "Ada",  "Alan", "Anna", "Boris", "Carla", "Dan",  "Dora", "Edgar", "Ella",
    "Frank", "Gina", "Hans", "Ida",  "Igor",  "Jan",   "Kara", "Lars", "Maya",  "Nils",
    "Olga",  "Paul", "Rita", "Sven", "Tara",  "Ugo",   "Vera", "Walt", "Yara",  "Zeno"};
const std::vector<std::string> kLastNames = {
    "Abbott", "Baker",  "Carter", "Dahl",   "Evans",  "Fischer", "Garcia", "Hansen",
    "Ito",    "Jensen", "Klein",  "Larsen", "Moreau", "Novak",   "Olsen",  "Petrov",
    "Quinn",  "Rossi",  "Schulz", "Tanaka", "Ulrich", "Varga",   "Weber",  "Young"};

const std::array<std::uint16_t, 4> kLevels = {10, 50, 100, 200};

// The zeros make text order agree with number order; without them "10" would sort before "2".
// Padded(7, 2) gives "07", and a number already wider than `width` is left whole.
std::string Padded(long n, int width) {
  std::string digits = std::to_string(n);
  return std::string(std::max<int>(0, width - static_cast<int>(digits.size())), '0') + digits;
}

formats::UserRecord MakeUser(const std::string& name, long index) {
  formats::UserRecord user;
  kit::UserKey key = kit::NewUserKey();
  std::string stored = name;
  // Every 97th user runs a site; the tag keeps the order, as the number before it is unique.
  if (index % 97 == 0) {
    // The key is marked before EncodeKey stores it below. Site numbers run from 1 to 80: index 97
    // gives 97 % 80 + 1 = 18.
    key = formats::AddSysopMark(key);
    stored = formats::WithSiteTag(name, static_cast<int>(index % 80) + 1);
  }
  user.SetName(stored);
  user.EncodeKey(key);
  // The levels repeat every four users and the earlier expiry date every five, so all pairings of
  // the two occur.
  user.SetSecurity(kLevels[index % kLevels.size()]);
  user.SetAttribute(formats::kNormalUpdate);
  user.SetLastUpdate(kit::TextToDate("12-01-2026"));
  user.SetSubDate(kit::TextToDate(index % 5 == 0 ? "06-30-2026" : "12-31-2027"));
  return user;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    (void)std::fprintf(stderr, "usage: gen_users COUNT [FILE]\n");
    return 1;
  }
  const long count = std::atol(argv[1]);
  const std::string file = argc > 2 ? argv[2] : "USERS.TDB";
  kit::KitInit();
  const long combinations = static_cast<long>(kFirstNames.size() * kLastNames.size());
  // Rounds up, so the 720 combinations are enough for any count: 1000 users need (1000 + 719) /
  // 720 = 2 per name. The lower bound of 1 covers a count of 0, which writes an empty file.
  const long perName = std::max(1L, (count + combinations - 1) / combinations);
  const int width = static_cast<int>(std::to_string(perName).size());
  try {
    platform::RecordFile out;
    out.Assign(file);
    out.Rewrite(formats::kUserRecordSize);
    for (long i = 0; i < count; ++i) {
      // The number changes fastest, then the last name, then the first name, which yields name
      // order. With 1000 users, i = 999 is combination 499: first name 499 / 24 = 20, last name
      // 499 % 24 = 19, number 1, hence "Olga Tanaka 1".
      const long combination = i / perName;
      const std::string name = kFirstNames[combination / kLastNames.size()] + " " +
                               kLastNames[combination % kLastNames.size()] + " " +
                               Padded(i % perName, width);
      out.Write(MakeUser(name, i).bytes());
    }
    out.Close();
  } catch (const platform::IoError& e) {
    (void)std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  }
  return 0;
}
