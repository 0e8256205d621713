/*
 * Makes the record of a new user and, once he is to have one, his passwords letter. MakeNewUser
 * only builds the record and hands back a reason on failure, while the letter functions throw a
 * Refusal. RequireLetterReady belongs before the database is written and WriteLetter after it.
 * StartDate must be set first, and USERS.TDB must be open as UserFile when a letter may replace
 * another.
 */
#include "manager/commands/new_users.h"

#include <cstdio>
#include <map>

#include "kit/keys.h"
#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/commands/command_output.h"
#include "manager/commands/command_values.h"
#include "manager/manager_state.h"
#include "manager/passwords_report.h"
#include "manager/record_blocks.h"
#include "manager/user_rules.h"
#include "platform/paths.h"

namespace manager::commands {

using formats::UserRecord;

// Later steps override earlier ones: the defaults, then the level, then the values given singly.
// With a level of security 20 and 365 days and a given security of 50, the record gets 50 and the
// start date plus 365 days.
std::optional<UserRecord> MakeNewUser(const NewUserRequest& request, std::string& error) {
  UserRecord values;
  values.SetSubDate(StartDate);
  values.SetAttribute(formats::kNormalUpdate);
  if (request.level) {
    const std::optional<LevelValues> level = DefinedLevel(*request.level, error);
    if (!level) return std::nullopt;
    values.SetSecurity(level->security);
    values.SetSubDate(kit::AddDays(StartDate, level->days));
  }
  if (request.subDate) values.SetSubDate(*request.subDate);
  if (request.security) values.SetSecurity(*request.security);
  if (request.action) values.SetAttribute(*request.action);
  // Having a site at all makes the operator, not its number, so site 0 counts as given.
  const bool sysop = request.sysopSite.has_value();
  const int site = request.sysopSite.value_or(0);
  // Checked once the action is final, so that the default is tested as well as a given one.
  if (sysop && !OperatorActionAllowed(values.Attribute())) {
    error = OperatorActionRefused(values.Attribute());
    return std::nullopt;
  }
  std::string name = request.name;
  if (name.find('%') != std::string::npos) {
    // A name read back from a list keeps no tag of its own: an ordinary user
    // would take it to every site as part of his name.
    if (!sysop) {
      error = "name " + Utf8FromCp437(name) +
              " carries a site tag; only a site operator has one (--sysop SITE)";
      return std::nullopt;
    }
    // The old tag goes before the room is measured, so only the tag of the new site counts.
    name = TrimmedName(kit::StripSiteTag(name));
  }
  if (sysop && !SiteTagFits(name, site)) {
    error = NoRoomForTag(site);
    return std::nullopt;
  }
  return NewUserRecord(values, name, sysop, site);
}

void RequireLetterReady() {
  const LetterResult ready = LetterReady();
  if (ready.kind == LetterResult::kNoTemplate) {
    throw kit::Refusal("Can't find the file REPORT.TXT (--no-letter writes no letter)");
  }
  if (ready.kind == LetterResult::kNoSiteKeys) throw kit::Refusal(ready.error);
}

namespace {

// The users on file by the file name of their letter, read once, when a
// letter is first about to go over a file that is there.
const std::multimap<std::string, std::string>& LetterOwners() {
  // Filled at the first call and kept for the run, so users written later are not in it. Reading
  // it moves the position of UserFile.
  static const std::multimap<std::string, std::string> owners = [] {
    std::multimap<std::string, std::string> byFile;
    UserFile.Seek(0);
    RecordBlocks blocks(UserFile.FileSize());
    while (blocks.ReadNext()) {
      for (std::size_t i = 0; i < blocks.Count(); ++i) {
        const UserRecord& record = blocks.Record(i);
        // Users to be deleted get no letter from WriteLetter, so they own none here either.
        if (record.Attribute() >= formats::kDeleteUser) continue;
        const std::string name = kit::StripSiteTag(record.Name());
        byFile.emplace(ReportFileName(name), name);
      }
    }
    return byFile;
  }();
  return owners;
}

void TellReplacedLetter(const std::string& name, const char* verb) {
  const std::string file = ReportFileName(name);
  // With no file there nothing is replaced, and the whole database need not be read.
  if (platform::GetEntryKind(file) == platform::EntryKind::kNone) return;
  std::string others;
  const auto [first, last] = LetterOwners().equal_range(file);
  for (auto each = first; each != last; ++each) {
    // The user himself is on file under this letter too, as are his records for other sites.
    if (formats::SameName(each->second, name)) continue;
    others += (others.empty() ? "" : ", ") + Utf8FromCp437(each->second);
  }
  if (others.empty()) return;
  (void)std::fprintf(stderr, "tavomgr %s: %s was the letter of %s as well; it is now %s's\n", verb,
                     file.c_str(), others.c_str(), Utf8FromCp437(name).c_str());
}

}  // namespace

void WriteLetter(const UserRecord& user, bool print, const char* verb) {
  // F4 writes no letter for a user who is to be deleted.
  if (user.Attribute() >= formats::kDeleteUser) return;
  // Must come before the letter is written: afterwards the file is there in any case, and every
  // letter would look like a replacement.
  TellReplacedLetter(kit::StripSiteTag(user.Name()), verb);
  const LetterResult letter = WritePasswordsLetter(
      kit::StripSiteTag(user.Name()), kit::DateToText(user.SubDate()),
      kit::BaseUserKey(user.StoredKey()), user.Attribute(), kit::EuropeanDates);
  if (letter.kind == LetterResult::kNoTemplate) {
    throw kit::Refusal("Can't find the file REPORT.TXT");
  }
  if (letter.kind == LetterResult::kNoSiteKeys) throw kit::Refusal(letter.error);
  PrintLine(letter.fileName);
  // A failed print is only told, not refused, because the letter is already written and its name
  // given.
  if (print && !PrintLetter(letter.fileName)) {
    (void)std::fprintf(stderr, "%s was not printed: no printer (lp)\n", letter.fileName.c_str());
  }
}

}  // namespace manager::commands
