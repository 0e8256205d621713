#pragma once
// The rules by which a user is made and changed, the same whether the
// administrator works on a screen or from a script: how a typed name is
// capitalised, whether a site tag has room, what a new user is given, how a
// stored record reads for editing and what is written back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/user_record.h"
#include "kit/keys.h"

namespace manager {

// The characters the add-user screen lets a name have.
inline constexpr std::size_t kMaxTypedNameLength = 25;

// The name as the form stores it: blanks at the end removed, the first
// character and every one after a blank upper-cased, other letters
// lower-cased ("jOHN  mAC donald" becomes "John  Mac Donald").
std::string CapitalizedName(std::string text);

// Whether the user name leaves room in the 35 characters of a Name for the
// whole tag of the site; a tag cut short would read back as an ordinary
// user with a damaged name.
bool SiteTagFits(std::string_view userName, int site);
// The refusal when it does not.
std::string NoRoomForTag(int site);

// The update actions a site operator may have, as the screens give him
// (1 to 3): with 4 or 5 his record no longer reads as an operator's, and
// his tag would count as part of his name everywhere.
bool OperatorActionAllowed(std::uint8_t action);
// The refusal when it is not.
std::string OperatorActionRefused(std::uint8_t action);

// The name as the sites compare it: without its site tag, upper-cased. Two
// users of one BBS name would become one user at every site.
std::string BbsName(std::string_view name);
// Whether a stored record's Name is `bbsName` (BbsName of the other's)
// once its tag is off. Copies nothing for a Name without "%", the most.
bool SameBbsName(const formats::UserRecord& stored, std::string_view bbsName);

// The name a script or a CSV row gives, without the blanks around it: a
// leading blank would make a second user who cannot log on.
std::string TrimmedName(std::string_view text);

// The user F10 of the add-user screen inserts: `values` gives SubDate,
// Security and Attribute; the Name (cut to 35 characters) gets the site tag
// and the new key the sysop mark for a site operator; LastUpdate is today.
// The key is left decoded, as InsertUser takes it.
formats::UserRecord NewUserRecord(const formats::UserRecord& values, std::string name, bool sysop,
                                  int site);

// A stored record as the user screen edits it: the key decoded, and a
// record with the sysop mark read as a site operator, his Name without the
// tag.
struct UserEdit {
  formats::UserRecord user;  // key decoded
  bool marked = false;       // the record carries the sysop mark
  bool sysop = false;
  std::int16_t site = 0;
};
UserEdit OpenUserEdit(const formats::UserRecord& stored);

// The key made a site operator's or an ordinary user's again. Only a key
// that carries the mark loses it, and only one without it gains it: the
// passwords come from the key without it and must stay as they are.
kit::UserKey WithSysopMark(kit::UserKey decodedKey, bool on);

// What F10 of the user screen writes for the edited user (key decoded): an
// ordinary user loses a stale sysop mark (`user` too), a site operator's
// Name gets its tag (the working Name stays untagged, so that a second F10
// tags it once only). A Name that carries a tag already (a record that
// lost its mark) loses it first: a tag is never written twice.
formats::UserRecord RecordToSave(formats::UserRecord& user, bool sysop, int site);

}  // namespace manager
