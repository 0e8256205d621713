#include "converter/index_rebuild.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "converter/base_check.h"
#include "converter/batch_journal.h"
#include "converter/converter_run.h"
#include "converter/dos_names.h"
#include "converter/proboard_config.h"
#include "converter/site_start.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace converter {

using formats::BbsIndexEntry;
using formats::kBbsIndexEntrySize;
using formats::kBbsUserSize;
using formats::kIndexFile;
using formats::kUserFileNames;
using formats::kUsersFile;

namespace {

const std::string kIndexName = kUserFileNames[kIndexFile];

// The old index beside the records, a block at a time, so that a rebuild
// holds no more of it than of USERS.BBS.
class OldIndex {
 public:
  explicit OldIndex(const std::string& indexName) {
    file_.Assign(indexName);
    if (!file_.Reset(kBbsIndexEntrySize, platform::FileAccess::kReadOnly)) return;
    count_ = file_.FileSize();
  }
  std::int64_t Count() const { return count_; }
  // Entries `first` onwards, as many as `entries` holds and the file has,
  // read in order; those beyond the old index are left as they were.
  std::size_t ReadFrom(std::int64_t first, std::span<std::uint8_t> entries) {
    const std::int64_t n = std::clamp<std::int64_t>(
        count_ - first, 0, std::int64_t(entries.size() / kBbsIndexEntrySize));
    if (n == 0) return 0;
    file_.Seek(first);
    file_.ReadBlock(entries.first(std::size_t(n) * kBbsIndexEntrySize));
    return std::size_t(n);
  }
  void Close() { file_.Close(); }

 private:
  platform::RecordFile file_;
  std::int64_t count_ = 0;
};

std::uint64_t EightBytes(const std::uint8_t* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::string Entries(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

}  // namespace

bool RebuildIndex(const std::string& userFilesPath, IndexRebuild& result) {
  result = {};
  platform::RecordFile users;
  users.Assign(InDirectory(userFilesPath, kUserFileNames[kUsersFile]));
  if (!users.Reset(kBbsUserSize, platform::FileAccess::kReadOnly)) return false;
  const std::string indexName = InDirectory(userFilesPath, kIndexName);
  OldIndex old(indexName);

  platform::FileReplacement rebuilt(InDirectory(userFilesPath, kIndexTempName), indexName,
                                    kBbsIndexEntrySize);
  // A block of records in, a block of entries out: a site's USERS.BBS is a
  // million records, and each entry written alone would cost a call of its
  // own.
  users.Seek(0);
  platform::RecordScan scan(users, users.FileSize());
  std::vector<std::uint8_t> entries, oldEntries;
  for (auto block = scan.NextBlock(); !block.empty(); block = scan.NextBlock()) {
    const std::int64_t first = scan.Number();
    const std::size_t records = block.size() / kBbsUserSize;
    entries.resize(records * kBbsIndexEntrySize);
    oldEntries.resize(entries.size());
    const std::size_t known = old.ReadFrom(first, oldEntries);
    for (std::size_t r = 0; r < records; ++r) {
      const BbsIndexEntry entry = IndexEntryOf(block.subspan(r * kBbsUserSize, kBbsUserSize));
      std::uint8_t* at = entries.data() + r * kBbsIndexEntrySize;
      std::copy(entry.bytes.begin(), entry.bytes.end(), at);
      if (r >= known || EightBytes(at) != EightBytes(oldEntries.data() + r * kBbsIndexEntrySize))
        ++result.changed;
    }
    rebuilt.File().WriteBlock(entries);
    result.entries += std::int64_t(records);
  }
  users.Close();
  old.Close();
  result.dropped = std::max<std::int64_t>(old.Count() - result.entries, 0);
  // Nothing to mend: the index keeps its bytes and its date.
  if (result.changed == 0 && result.dropped == 0 && platform::FileExists(indexName)) return true;
  rebuilt.Commit();
  return true;
}

int RunIndexRebuild() {
  SiteLock lock;
  kit::BuildTexts build;
  if (!StartAtSite(lock, build)) return 1;
  std::string userFilesPath;
  if (!ReadProBoardConfig(userFilesPath)) {
    Say(kNoProBoard, kit::color::kLightRed);
    return 1;
  }
  // The directory is known once the configuration is read, so this lock comes second; it must
  // precede the rebuild, which reads the users and replaces the index.
  if (!lock.Hold(InDirectory(userFilesPath, kUserFileNames[kUsersFile]))) {
    Say(SiteBusyLine("user files", userFilesPath), kit::color::kLightRed);
    return 1;
  }
  IndexRebuild result;
  if (!RebuildIndex(userFilesPath, result)) {
    Say(kCannotOpen, kit::color::kLightRed);
    return 1;
  }
  const std::string index = platform::HostPath(InDirectory(userFilesPath, kIndexName));
  if (result.changed == 0 && result.dropped == 0) {
    Say(index + " already names every user record (" + Entries(result.entries) +
        "); nothing changed");
    return 0;
  }
  Say(index + " rebuilt from USERS.BBS: " + Entries(result.entries) + ", " +
      std::to_string(result.changed) + " changed" +
      (result.dropped > 0 ? ", " + Entries(result.dropped) + " beyond the last user removed"
                          : std::string()));
  return 0;
}

}  // namespace converter
