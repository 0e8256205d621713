// Checks that the five ProBoard user files of a directory are in step: as
// many whole records in each, no partial record, index entry k the checksum
// of the name of record k of USERS.BBS, and the XIrecord of record k its own
// number counted from 0 (as the benchmark site has them, and the converter
// gives the users it appends). Prints one line; exit 0 when they are, 1 when
// not.
//
//   user_files_check DIR

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "converter/batch_journal.h"
#include "formats/bbs_user.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fprintf(stderr, "usage: user_files_check DIR\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const std::size_t sizes[] = {formats::kBbsUserSize, formats::kPbUserSize,
                               formats::kBbsIndexEntrySize, formats::kBbsUserXiSize,
                               formats::kBbsLastReadSize};
  std::vector<std::vector<std::uint8_t>> files;
  std::string counts;
  bool inStep = true;
  for (std::size_t i = 0; i < formats::kUserFileCount; ++i) {
    files.push_back(Bytes(dir + formats::kUserFileNames[i]));
    std::size_t records = files.back().size() / sizes[i];
    counts += std::string(" ") + formats::kUserFileNames[i] + "=" + std::to_string(records);
    if (files.back().size() % sizes[i] != 0) inStep = false;
    if (records != files[0].size() / sizes[0]) inStep = false;
  }
  std::size_t entries = files[2].size() / formats::kBbsIndexEntrySize;
  std::size_t wrong = 0, misnumbered = 0;
  for (std::size_t k = 0; k < entries && (k + 1) * formats::kBbsUserSize <= files[0].size(); ++k) {
    formats::BbsUser user;
    formats::BbsIndexEntry entry;
    std::copy_n(files[0].begin() + std::ptrdiff_t(k * formats::kBbsUserSize), user.bytes.size(),
                user.bytes.begin());
    std::copy_n(files[2].begin() + std::ptrdiff_t(k * formats::kBbsIndexEntrySize),
                entry.bytes.size(), entry.bytes.begin());
    if (entry.NameCrc() != formats::BbsNameCrc(user.Name())) ++wrong;
    if (user.XIrecord() != k) ++misnumbered;
  }
  if (wrong != 0 || misnumbered != 0) inStep = false;
  std::printf("%s:%s, %zu index entries naming another record, %zu XIrecords not their own\n",
              inStep ? "in step" : "OUT OF STEP", counts.c_str(), wrong, misnumbered);
  return inStep ? 0 : 1;
}
