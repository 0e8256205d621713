#pragma once
// What `add` and `add --from-csv` give a new user, by the add-user screen's
// rules: the subscription date of the start day, security 0 and "Normal
// update" unless a level or values say otherwise, a new key, and for a site
// operator the tag and the mark. Then, if asked, his passwords letter.

#include <cstdint>
#include <optional>
#include <string>

#include "formats/user_record.h"
#include "kit/text_dates.h"

namespace manager::commands {

struct NewUserRequest {
  std::string name;  // code page 437, as NewUserName gives it
  std::optional<std::int16_t> level;
  std::optional<kit::PackedDate> subDate;
  std::optional<std::uint16_t> security;
  std::optional<std::uint8_t> action;
  std::optional<int> sysopSite;
};

// The record to insert (key decoded); nothing, with the reason in `error`,
// for a level TAVOMGR.CFG lacks or a name without room for the site tag.
std::optional<formats::UserRecord> MakeNewUser(const NewUserRequest& request, std::string& error);

// Refused before anything is written when the letter cannot be: REPORT.TXT
// missing or the site keys refused.
void RequireLetterReady();

// Writes the user's letter (not for a user to be deleted) and prints its
// file name; `print` sends it to the printer as well. The user's key is
// decoded. When the file is there already and another user on file has a
// letter of that name, the `verb` says so on standard error: two names may
// give one file name ("Ann Smith" and "Ann Smithers": ANNMIT.TXT).
void WriteLetter(const formats::UserRecord& user, bool print, const char* verb);

}  // namespace manager::commands
