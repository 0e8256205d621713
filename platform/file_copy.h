#pragma once
// The file a replacement takes the place of, kept under a second name, such
// as the previous database, so that the last change can be taken back.

#include <string>

namespace platform {

// Made and kept before `dosName` is replaced: the file it was then, as
// `keptDosName`, for its owner alone (mode 600: the file may hold
// secrets). Where it can, the file itself is kept, by a second link made
// under `tempDosName` and renamed into place, which costs no copy; where the
// file system has no links, or the file has a name elsewhere whose mode must
// not change, its bytes are copied under `tempDosName`. Either way the
// directory is synced: an interruption leaves the previous kept file, or the
// whole new one, and at most the temporary name beside it, which the next
// keeper replaces. Throws IoError when it fails, the temporary name removed.
class KeptPrevious {
 public:
  KeptPrevious(const std::string& dosName, std::string keptDosName, std::string tempDosName);
  ~KeptPrevious();
  KeptPrevious(const KeptPrevious&) = delete;
  KeptPrevious& operator=(const KeptPrevious&) = delete;

  // Before the replacement takes the place of the file: the file as it is
  // takes the kept name, on the disk, so that the kept file is never older
  // than the one before the last change, whenever the replacement is cut
  // short. Without a call the temporary name goes, and nothing is kept.
  void Keep();
  // Once the replacement is in place: the kept file, a second link of the
  // replaced one, for its owner alone. (Before, its mode was the live file's
  // too.)
  void MakePrivate();

 private:
  std::string kept_;
  std::string temp_;
  bool linked_ = false;
  bool done_ = false;
};

}  // namespace platform
