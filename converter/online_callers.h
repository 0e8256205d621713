#pragma once
// The callers the BBS has on its nodes now, from ONLINE.PRO in its system
// directory (the PB directory): 64-byte node records, node n at (n - 1) x 64,
// each the caller's name as a zero-terminated text in its first 36 bytes.
// At logoff the BBS writes its own copy of the caller's records back over
// whatever a run put there, so a run leaves such users for the next one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

inline constexpr const char* kOnlineFileName = "ONLINE.PRO";
inline constexpr std::size_t kOnlineRecordSize = 64;
inline constexpr std::size_t kOnlineNameField = 36;
// Far more nodes than a BBS has: a damaged file of gigabytes is read no
// further, so a pass after every call stays small and fast.
inline constexpr std::int64_t kOnlineMaxNodes = 65535;

class OnlineCallers {
 public:
  // The names of the file's bytes, a record with an empty name (a node
  // nobody is on) left out; a cut last record counts as far as it goes.
  static OnlineCallers FromBytes(std::string_view bytes);
  // ONLINE.PRO of the directory PB names; a missing file (or no PB) is a
  // BBS with nobody on.
  static OnlineCallers Read();

  // Whatever the letter case, as the BBS finds a user.
  bool Has(std::string_view name) const;
  // One caller more, unless he is named already (on two nodes at once).
  void Add(std::string_view name);
  // Those of these callers that `names` has too, named and ordered as here.
  OnlineCallers Among(const OnlineCallers& names) const;
  bool Empty() const { return names_.empty(); }
  // "2 users online left for the next run: Covy, Perm User".
  std::string WarningLine() const;
  // ONLINE.PRO is there but could not be read (a directory, no read
  // permission, a read error): nobody is known to be on, and the run says so.
  bool Unreadable() const { return unreadable_; }
  // "ONLINE.PRO cannot be read: callers online may lose this run's writes".
  static std::string UnreadableLine();

 private:
  std::vector<std::string> names_;  // as the file has them
  std::vector<std::string> upper_;
  bool unreadable_ = false;
};

}  // namespace converter
