#include "converter/base_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/paths.h"

namespace converter {

namespace {

struct FileCount {
  std::string path;
  std::int64_t records = 0;
};

// The count most files agree on; between counts as common, the one of
// USERS.BBS (the first), which the index and the other files follow.
std::int64_t CommonCount(const std::vector<FileCount>& files) {
  std::int64_t best = files.front().records;
  std::ptrdiff_t bestVotes = 0;
  for (const FileCount& f : files) {
    const std::ptrdiff_t votes = std::count_if(
        files.begin(), files.end(), [&](const FileCount& g) { return g.records == f.records; });
    if (votes > bestVotes) {
      best = f.records;
      bestVotes = votes;
    }
  }
  return best;
}

std::string Records(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

}  // namespace

std::string BaseDamage(UserFiles& files) {
  std::vector<FileCount> counts;
  for (platform::RecordFile* file : files.Files()) {
    counts.push_back({platform::HostPath(file->Name()), file->FileSize()});
  }
  const std::int64_t common = CommonCount(counts);
  std::vector<const FileCount*> odd;
  for (const FileCount& f : counts) {
    if (f.records != common) odd.push_back(&f);
  }
  if (odd.empty()) return {};

  std::string line = "ERROR: ";
  for (std::size_t i = 0; i < odd.size(); ++i) {
    if (i > 0) line += i + 1 == odd.size() ? " and " : ", ";
    line += odd[i]->path +
            (i == 0 ? " holds " + Records(odd[i]->records) : " " + std::to_string(odd[i]->records));
  }
  line += " where the other user files hold " + std::to_string(common) +
          ": the user base must be repaired (its index rebuilt) before converting";
  return line;
}

}  // namespace converter
