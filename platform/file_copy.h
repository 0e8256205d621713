#pragma once
// The file a replacement takes the place of, kept under a second name, such
// as the previous database, so that the last change can be taken back.

#include <string>

namespace platform {

// Made before `dosName` is replaced, kept once it has been: the file it was
// then, as `keptDosName`, for its owner alone (mode 600: the file may hold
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

  // Once the replacement is in place: the previous file takes its name.
  // Without a call the temporary name goes, and nothing is kept.
  void Keep();

 private:
  std::string kept_;
  std::string temp_;
  bool linked_ = false;
  bool done_ = false;
};

}  // namespace platform
