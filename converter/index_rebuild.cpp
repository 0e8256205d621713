/*
 * Makes a fresh index by computing an entry from each user record and comparing it with the old
 * entry at the same position. The old index is read into memory first, the users are scanned once,
 * and new entries go into a replacement file that takes the index's place on commit. The two
 * difference counts decide both whether to commit and what the operator is told. The pass around
 * it finds the site, reads the user files' directory and holds a second lock before any of these
 * files is opened.
 */
#include "converter/index_rebuild.h"

#include <algorithm>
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
using formats::BbsUser;
using formats::kBbsIndexEntrySize;
using formats::kBbsUserSize;
using formats::kIndexFile;
using formats::kUserFileNames;
using formats::kUsersFile;

namespace {

const std::string kIndexName = kUserFileNames[kIndexFile];

// An index that cannot be opened counts as having no entries, so the rebuild then reports a change
// for each user record.
std::vector<BbsIndexEntry> OldEntries(const std::string& indexName) {
  platform::RecordFile index;
  index.Assign(indexName);
  if (!index.Reset(kBbsIndexEntrySize, platform::FileAccess::kReadOnly)) return {};
  std::vector<BbsIndexEntry> entries = ReadIndexEntries(index);
  index.Close();
  return entries;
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
  const std::vector<BbsIndexEntry> old = OldEntries(indexName);

  platform::FileReplacement rebuilt(InDirectory(userFilesPath, kIndexTempName), indexName,
                                    kBbsIndexEntrySize);
  BbsUser user;
  ScanBbsUsers(users, [&](std::int64_t i, std::span<const std::uint8_t> record) {
    std::copy(record.begin(), record.end(), user.bytes.begin());
    const BbsIndexEntry entry = IndexEntryOf(user);
    // Old entries {A, B, C} against five users whose first three entries match give changed = 2,
    // since positions 3 and 4 had nothing to compare with.
    if (std::size_t(i) >= old.size() || old[std::size_t(i)].bytes != entry.bytes) ++result.changed;
    rebuilt.File().Write(entry.bytes);
    ++result.entries;
  });
  users.Close();
  // Needs the final entry count, so it follows the scan. Five old entries and three users give 2;
  // three old and five users would give -2, held at 0.
  result.dropped = std::max<std::int64_t>(std::int64_t(old.size()) - result.entries, 0);
  // Nothing to mend: the index keeps its bytes and its date.
  if (result.changed == 0 && result.dropped == 0 && platform::FileExists(indexName)) return true;
  // Also reached with both counts at zero when no index file exists, so an empty USERS.BBS still
  // gets its index.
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
