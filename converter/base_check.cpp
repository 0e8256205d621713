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

// Record i of USERS.BBS beside entry i of USERSIDX.BBS, for every i below
// `count`, a block of each at a time.
template <typename Each>
void ScanUsersWithEntries(platform::RecordFile& users, platform::RecordFile& index,
                          std::int64_t count, Each each) {
  constexpr std::int64_t kBlockRecords = 256;
  std::vector<std::uint8_t> records, entries;
  BbsUser user;
  BbsIndexEntry entry;
  users.Seek(0);
  index.Seek(0);
  for (std::int64_t first = 0; first < count; first += kBlockRecords) {
    const std::size_t n = std::size_t(std::min(kBlockRecords, count - first));
    records.resize(n * kBbsUserSize);
    entries.resize(n * kBbsIndexEntrySize);
    users.ReadBlock(records);
    index.ReadBlock(entries);
    for (std::size_t i = 0; i < n; ++i) {
      std::copy_n(records.begin() + std::ptrdiff_t(i * kBbsUserSize), kBbsUserSize,
                  user.bytes.begin());
      std::copy_n(entries.begin() + std::ptrdiff_t(i * kBbsIndexEntrySize), kBbsIndexEntrySize,
                  entry.bytes.begin());
      each(user, entry);
    }
  }
}

std::string Records(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

}  // namespace

std::vector<std::string> BaseDamage(UserFiles& files) {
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

  std::vector<std::string> lines;
  std::string line = "ERROR: ";
  for (std::size_t i = 0; i < odd.size(); ++i) {
    if (i > 0) line += i + 1 == odd.size() ? " and " : ", ";
    line += odd[i]->path +
            (i == 0 ? " holds " + Records(odd[i]->records) : " " + std::to_string(odd[i]->records));
  }
  line += " where the other user files hold " + std::to_string(common) +
          ": the user base must be repaired (its index rebuilt) before converting";
  lines.push_back(line);
  // An index of the wrong length is all that pbtavo can mend itself.
  if (odd.size() == 1 && odd.front()->path == platform::HostPath(files.Index().Name())) {
    lines.push_back("The index alone is rebuilt from USERS.BBS by pbtavo --rebuild-index");
  }
  return lines;
}

BbsIndexEntry IndexEntryOf(const BbsUser& user) {
  BbsIndexEntry entry;
  const std::string name = user.Name();
  const std::string alias = user.Alias();
  entry.SetNameCrc(BbsNameCrc(name));
  entry.SetAliasCrc(BbsNameCrc(alias.empty() ? name : alias));
  return entry;
}

std::string IndexDamage(UserFiles& files) {
  platform::RecordFile& index = files.Index();
  platform::RecordFile& users = *files.Files()[0];
  const std::int64_t indexed = index.FileSize(), records = users.FileSize();
  std::int64_t amiss = std::max(indexed, records) - std::min(indexed, records);
  ScanUsersWithEntries(users, index, std::min(indexed, records),
                       [&](const BbsUser& user, const BbsIndexEntry& entry) {
                         if (entry.NameCrc() != BbsNameCrc(user.Name())) ++amiss;
                       });
  if (amiss == 0) return {};
  return "ERROR: " + std::to_string(amiss) +
         (amiss == 1 ? " entry of USERSIDX.BBS does not name its user record"
                     : " entries of USERSIDX.BBS do not name their user record") +
         ": rebuild the index (pbtavo --rebuild-index) before converting";
}

}  // namespace converter
