#include "converter/conversion_list.h"

#include <array>

namespace converter {

std::string_view ActionName(ListedAction action) {
  static constexpr std::array<std::string_view, 6> kNames = {"add",    "refresh", "renew",
                                                             "demote", "delete",  "mend"};
  return kNames[std::size_t(action)];
}

namespace {

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

std::string ListLine(const ListedUser& user) {
  const bool added = user.record == 0;
  // Shown counted from 0, as XIrecord and the file's description count
  // records: the number a sysop looks up in his BBS's tools.
  const std::string record = added ? "new" : std::to_string(user.record - 1);
  const std::string securityBefore = added ? "-" : std::to_string(user.securityBefore);
  const std::string dateBefore = added ? "-" : user.subDateBefore;
  return Padded(user.name, 35) + " " + RightAligned(record, 7) + "  " +
         Padded(std::string(ActionName(user.action)), 7) + "  " + RightAligned(securityBefore, 5) +
         " -> " + Padded(std::to_string(user.securityAfter), 5) + "  " +
         RightAligned(dateBefore, 8) + " -> " + user.subDateAfter;
}

}  // namespace converter
