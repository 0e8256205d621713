#include "converter/base_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/paths.h"

namespace converter {

using formats::BbsIndexEntry;
using formats::BbsNameCrc;
using formats::BbsUser;

namespace {

struct FileCount {
  std::string path;
  std::int64_t records = 0;
};

// The count most files agree on; between counts as common, the one of
// USERS.BBS (the first), which the index and the other files follow.
std::int64_t CommonCount(const std::vector<FileCount>& files) {
  // The list must not be empty, since the first file supplies the starting value.
  std::int64_t best = files.front().records;
  std::ptrdiff_t bestVotes = 0;
  for (const FileCount& f : files) {
    const std::ptrdiff_t votes = std::count_if(
        files.begin(), files.end(), [&](const FileCount& g) { return g.records == f.records; });
    // Only a strictly higher vote replaces the best, so a tie stays with the earlier file: counts
    // 10, 11, 10, 11, 9 give 10.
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

std::vector<std::string> BaseDamage(UserFiles& files) {
  std::vector<FileCount> counts;
  for (platform::RecordFile* file : files.Files()) {
    counts.push_back({platform::HostPath(file->Name()), file->FileSize()});
  }
  const std::int64_t common = CommonCount(counts);
  // These point into counts, which must not grow from here on.
  std::vector<const FileCount*> odd;
  for (const FileCount& f : counts) {
    if (f.records != common) odd.push_back(&f);
  }
  if (odd.empty()) return {};

  std::vector<std::string> lines;
  std::string line = "ERROR: ";
  for (std::size_t i = 0; i < odd.size(); ++i) {
    // Three odd files read "A holds 9 records, B 8 and C 7": the verb and the unit come with the
    // first only.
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

BbsIndexEntry IndexEntryOf(std::span<const std::uint8_t> record) {
  BbsIndexEntry entry;
  const std::span<const std::uint8_t> name = BbsUser::NameBytes(record);
  const std::span<const std::uint8_t> alias = BbsUser::AliasBytes(record);
  const std::uint32_t nameCrc = BbsNameCrc(name);
  entry.SetNameCrc(nameCrc);
  // The BBS's own re-index and its logins give a user without an alias 0,
  // not his name's checksum: a rebuild must leave its index as it is. Most
  // aliases are the name itself, whose checksum is known already.
  if (alias.empty()) {
    entry.SetAliasCrc(0);
  } else if (alias.size() == name.size() &&
             std::memcmp(alias.data(), name.data(), name.size()) == 0) {
    entry.SetAliasCrc(nameCrc);
  } else {
    entry.SetAliasCrc(BbsNameCrc(alias));
  }
  return entry;
}

BbsIndexEntry IndexEntryOf(const BbsUser& user) {
  return IndexEntryOf(std::span<const std::uint8_t>(user.bytes));
}

std::vector<BbsIndexEntry> ReadIndexEntries(platform::RecordFile& index) {
  std::vector<BbsIndexEntry> entries(std::size_t(index.FileSize()));
  index.Seek(0);
  platform::RecordScan scan(index, index.FileSize());
  for (BbsIndexEntry& entry : entries) {
    // The span lies in the scan's block, so its bytes are copied out before the next record is
    // asked for.
    std::span<const std::uint8_t> record = scan.Next();
    std::copy(record.begin(), record.end(), entry.bytes.begin());
  }
  return entries;
}

std::string IndexDamage(UserFiles& files) {
  const std::vector<BbsIndexEntry> entries = ReadIndexEntries(files.Index());
  platform::RecordFile& users = *files.Files()[0];
  const auto indexed = std::int64_t(entries.size()), records = users.FileSize();
  // Entries beyond the last user record count at once: 12 entries over 10 records start at 2. A
  // shorter index starts at 0, and the scan counts each record that has no entry.
  std::int64_t amiss = std::max(indexed - records, std::int64_t(0));
  // Straight from the block: a site's USERS.BBS is hundreds of MiB.
  ScanBbsUsers(users, [&](std::int64_t i, std::span<const std::uint8_t> record) {
    // The range test must come first, as it keeps a short index from being read past its end.
    // Alias checksums are not compared.
    if (i >= indexed ||
        entries[std::size_t(i)].NameCrc() != BbsNameCrc(BbsUser::NameBytes(record))) {
      ++amiss;
    }
  });
  if (amiss == 0) return {};
  return "ERROR: " + std::to_string(amiss) +
         (amiss == 1 ? " entry of USERSIDX.BBS does not name its user record"
                     : " entries of USERSIDX.BBS do not name their user record") +
         ": rebuild the index (pbtavo --rebuild-index) before converting";
}

}  // namespace converter
