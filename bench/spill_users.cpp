// Puts the BBS's year overflow into a benchmark base: every EVERY-th record
// of USERS.BBS (from the first) gets a LastDate of a call in 2026 or 2025
// spilled into its attribute bytes, as the BBS leaves it at logoff.
//
//   spill_users USERS.BBS EVERY

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/bbs_user.h"
#include "platform/record_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    (void)std::fprintf(stderr, "usage: spill_users USERS.BBS EVERY\n");
    return 2;
  }
  const long every = std::atol(argv[2]);
  if (every < 1) return 0;
  platform::RecordFile users;
  users.Assign(argv[1]);
  if (!users.Reset(formats::kBbsUserSize)) {
    (void)std::fprintf(stderr, "spill_users: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> record(formats::kBbsUserSize);
  const std::int64_t count = users.FileSize();
  long spilled = 0;
  for (std::int64_t k = 0; k < count; k += every) {
    users.Seek(k);
    users.Read(record);
    const std::string text = k % 2 == 0 ? "\x09"
                                          "11-30-126"
                                        : "\x09"
                                          "03-02-125";
    for (std::size_t i = 0; i < text.size(); ++i) record[425 + i] = std::uint8_t(text[i]);
    users.Seek(k);
    users.Write(record);
    ++spilled;
  }
  users.Close();
  (void)std::printf("%ld records spilled of %lld\n", spilled, static_cast<long long>(count));
  return 0;
}
