/*
 * Runs the two group dialogs: one marks the users whose fields lie within typed ranges, the other
 * applies new values to the marked users. Both build a GroupForm, run it and act only when F10
 * confirmed it. MarkRecords turns the texts into MarkRanges and has RecordsWithin scan the shared
 * UserFile, adding the record numbers to the MarkedSet. UpdateFields takes such a set and hands it
 * with a GroupUpdate to UpdateMarkedUsers.
 */
#include "manager/group_forms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/user_record.h"
#include "kit/colors.h"
#include "kit/forms.h"
#include "kit/refusal.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/record_blocks.h"
#include "manager/typed_values.h"
#include "manager/user_database.h"
#include "manager/user_form_parts.h"
#include "platform/console.h"

namespace manager {

using formats::kDeleteUser;
using formats::UserRecord;

namespace {

using namespace kit::color;

constexpr char kDigits[] = "0123456789";
constexpr char kMaxAttributeText[] = "5";

// The form type of both screens: F10 confirms, any exit key ends the form,
// and typed numbers above their ranges are refused on leaving the field as
// everywhere in the manager.
class GroupForm : public CheckedForm {
 public:
  bool confirmed = false;
  // These lists hold field numbers, which count from 1 in the order of the FormAddField calls.
  std::vector<int> securityFields;
  std::vector<int> attributeFields;

  void OnFunctionKey() override {
    // The key that left a refused value shows it given back first.
    if (refusedNow_) return;
    // Any other key that arrives here also ends the form, but unconfirmed.
    confirmed = kit::LastExitKey == platform::key::kF10;
    done = true;
  }

  void OnLeaveField() override {
    if (Current() == nullptr) return;
    const int number = Current()->number;
    if (std::ranges::find(securityFields, number) != securityFields.end()) {
      CheckSecurity(number);
    } else if (std::ranges::find(attributeFields, number) != attributeFields.end()) {
      // OnFunctionKey reads this flag: with 7 typed as attribute, F10 gives the old text back and
      // the form stays open instead of confirming.
      refusedNow_ = RefuseBadAttribute(number);
    }
  }

 private:
  bool RefuseBadAttribute(int number) {
    const std::string typed = FieldText(*this, number);
    if (kit::TextToNumber(typed) <= kDeleteUser) return false;
    // enteredText_ replaces the refused text before the notice is posted, so the field never keeps
    // a value above the limit.
    ShowFieldText(*this, number, enteredText_);
    PostStatusNotice(kit::ValueRefusal("Attribute", typed, "0..5").Said());
    return true;
  }
};

kit::FormField TextField(std::string text, int column, int row, int maxLength,
                         std::string_view chars, std::string hint) {
  return MakeField(std::move(text), column, row, maxLength, maxLength + 1, false,
                   chars.empty() ? kit::CharSet{} : kit::CharsOf(chars), std::move(hint));
}

kit::FormField DateField(std::string text, int column, int row) {
  return MakeField(std::move(text), column, row, 10, 11, true, {}, DateHint());
}

// DateSortKey goes through the date's text; a pass over a large database
// meets few distinct dates, so each is worked out once.
class DateSortKeys {
 public:
  std::int32_t operator()(kit::PackedDate date) {
    // The multiplication spreads nearby dates and the shift keeps the top 10 of 32 bits, an index
    // of 0 to 1023 that matches the 1024 slots. Date 1 goes to slot 632, date 2 to slot 241. A
    // different slot count needs a different shift.
    Slot& slot = slots_[static_cast<std::uint32_t>(date) * 2654435761u >> 22];
    // Two dates that share a slot push each other out, which costs time but never gives a wrong
    // key, as the date is compared. Without the used flag, date 0 would match a fresh slot and get
    // key 0 unworked.
    if (!slot.used || slot.date != date) slot = {date, kit::DateSortKey(date), true};
    return slot.key;
  }

 private:
  struct Slot {
    kit::PackedDate date = 0;
    std::int32_t key = 0;
    bool used = false;
  };
  std::array<Slot, 1024> slots_{};
};

// The upper-cased first length(bound) characters of the Name against the
// bound, unsigned, a shorter text first.
int ComparePrefix(std::span<const std::uint8_t> name, std::string_view bound) {
  // Only as many characters as the bound has are compared, so "Zoe" against "Z" gives 0 and an
  // upper bound of "Z" takes in all names beginning with Z.
  const std::size_t n = std::min(name.size(), bound.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
    const auto b = static_cast<std::uint8_t>(bound[i]);
    if (c != b) return c < b ? -1 : 1;
  }
  // The compared part is equal here. "AL" against "ALB" gives -1, while an empty bound gives 0 for
  // every name and so limits nothing.
  return n < bound.size() ? -1 : 0;
}

// Both ends belong to the range. For dates, securities and attributes, a lower end above the upper
// one matches no record.
struct MarkRanges {
  std::string nameFrom, nameUntil;           // upper-cased
  std::int32_t dateFrom = 0, dateUntil = 0;  // DateSortKeys
  std::uint16_t securityFrom = 0, securityUntil = 0;
  std::uint8_t attributeFrom = 0, attributeUntil = 0;
};

// The numbers of the records within the ranges, ascending; UserFile is left
// where it stood.
std::vector<std::int32_t> RecordsWithin(const MarkRanges& r) {
  // The scan below moves the file, so its place is kept and sought again before returning.
  const std::int64_t position = UserFile.FilePos();
  std::vector<std::int32_t> found;
  DateSortKeys dateKey;
  UserFile.Seek(0);
  RecordBlocks blocks(UserFile.FileSize());
  while (blocks.ReadNext()) {
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
      // Straight from the block's bytes: a million users must not cost a
      // million copies of their records.
      const auto bytes = blocks.Bytes(i);
      // The plain number tests come first, so that the date key and the name comparison are worked
      // out only for records that passed them.
      const std::uint8_t attribute = UserRecord::AttributeField::Get(bytes);
      if (attribute < r.attributeFrom || attribute > r.attributeUntil) continue;
      const std::uint16_t security = UserRecord::SecurityField::Get(bytes);
      if (security < r.securityFrom || security > r.securityUntil) continue;
      const std::int32_t date = dateKey(UserRecord::SubDateField::Get(bytes));
      if (date < r.dateFrom || date > r.dateUntil) continue;
      const auto name = UserRecord::NameBytes(bytes);
      if (ComparePrefix(name, r.nameFrom) < 0 || ComparePrefix(name, r.nameUntil) > 0) continue;
      // The block's first record number plus the index within it: record 3 of a block starting at
      // 512 is 515. Blocks are read in file order, which keeps the list ascending for
      // AddAscending.
      found.push_back(static_cast<std::int32_t>(blocks.First() + static_cast<std::int64_t>(i)));
    }
  }
  UserFile.Seek(position);
  return found;
}

// Text that TypedSecurity gives no value for becomes 0, so a caller for whom an empty field means
// something else must test for that first, as UpdateFields does.
std::uint16_t SixteenBits(const std::string& text) {
  return TypedSecurity(text).value_or(0);
}

// The field holds the date in the order shown to the user; the swap brings it to the order
// TextToDate reads.
kit::PackedDate TypedDate(const std::string& text) {
  return kit::TextToDate(kit::SwapDateOrder(text));
}

// The form's box on the whole screen, the cursor hidden.
void DrawFormBox(const kit::Box& box, int titleColumn, std::string_view title) {
  kit::SetCursorShape(0, 0);
  // The box coordinates count from the corner of the screen, so a smaller window must not be in
  // force.
  kit::SetWindow(kit::kWholeScreen);
  kit::DrawBox(box);
  kit::DrawBoxTitle(box, titleColumn, title, kYellow);
}

constexpr kit::BoxLook kMarkLook{.frame = kWhite, .fill = kMagenta, .shadow = true};
constexpr kit::BoxLook kUpdateLook{.frame = kWhite, .fill = kLightGrey, .shadow = true};
constexpr kit::Box kMarkBox{.left = 3, .top = 5, .right = 76, .bottom = 15, .look = kMarkLook};
constexpr kit::Box kUpdateBox{
    .left = 20, .top = 11, .right = 75, .bottom = 21, .look = kUpdateLook};
// The windows the forms' fields are placed in, (6, 7)-(75, 15) and
// (22, 12)-(74, 20).
constexpr kit::Box kMarkWindow = kMarkBox.Shrunk({.left = 3, .top = 2, .right = 1});
// Screen columns 22 to 74 and rows 12 to 20. Positions in the form count from this corner, so (1,
// 3) is screen column 22, row 14.
constexpr kit::Box kUpdateWindow =
    kUpdateBox.Shrunk({.left = 2, .top = 1, .right = 1, .bottom = 1});

}  // namespace

// Returns whether F10 ended the form, even if no record matched. Without F10 the set stays as it
// was.
bool MarkRecords(MarkedSet& marked) {
  const kit::DialogGuard dialog;
  DrawFormBox(kMarkBox, 55, "Mark Records ");
  kit::WriteAt(6, 6, "From");
  kit::WriteAt(47, 6, "Until");
  kit::WriteAt(20, 14, "F10 to mark records, ESC to return");
  kit::SetColors(kWhite, kBlue);
  kit::ColorRow(kMarkBox.Inner().left, kMarkBox.Inner().right, 14, 1);

  // Swapped into the display order like any date on the form; 01-01-1980 reads the same either way
  // and needs no swap.
  const std::string lastDate = kit::SwapDateOrder("12-31-3000");
  kit::SetWindow(kMarkWindow);
  kit::SetColors(kYellow, kMagenta);
  // The starting values are painted where the fields will stand: the label takes 11 columns, so
  // the A falls on column 12, where field 1 begins.
  kit::WriteAt(1, 1, "User Name: A");
  kit::WriteAt(1, 3, "Sub Date:  01-01-1980");
  kit::WriteAt(1, 5, "Security:  0");
  kit::WriteAt(1, 7, "Attribute: 0");
  kit::WriteAt(42, 1, "Z");
  kit::WriteAt(42, 3, lastDate);
  kit::WriteAt(42, 5, "65535");
  kit::WriteAt(42, 7, kMaxAttributeText);

  GroupForm form;
  kit::FormInit(form);
  form.attribute = Attribute(kBlack, kLightGrey);
  form.exitKeys.set(platform::key::kF10);
  const std::string nameHint = "Name up to 25 characters";
  kit::FormAddField(TextField("A", 12, 1, 25, {}, nameHint), form);
  kit::FormAddField(TextField("Z", 42, 1, 25, {}, nameHint), form);
  kit::FormAddField(DateField("01-01-1980", 12, 3), form);
  kit::FormAddField(DateField(lastDate, 42, 3), form);
  kit::FormAddField(TextField("0", 12, 5, 5, kDigits, "0..65535"), form);
  kit::FormAddField(TextField("65535", 42, 5, 5, kDigits, "0..65535"), form);
  kit::FormAddField(TextField("0", 12, 7, 1, kDigits, "0..5"), form);
  kit::FormAddField(TextField(kMaxAttributeText, 42, 7, 1, kDigits, "0..5"), form);
  // Tied to the order of the calls above, as are the numbers given to FieldText below; inserting a
  // field shifts them all.
  form.securityFields = {5, 6};
  form.attributeFields = {7, 8};
  kit::FormRun(form);

  if (form.confirmed) {
    MarkRanges ranges;
    // The bounds are upper-cased here because ComparePrefix folds only the name. With the starting
    // A and Z, a name that begins with a digit sorts below A and is not marked.
    ranges.nameFrom = kit::UpperText(FieldText(form, 1));
    ranges.nameUntil = kit::UpperText(FieldText(form, 2));
    ranges.dateFrom = kit::DateSortKey(TypedDate(FieldText(form, 3)));
    ranges.dateUntil = kit::DateSortKey(TypedDate(FieldText(form, 4)));
    ranges.securityFrom = SixteenBits(FieldText(form, 5));
    ranges.securityUntil = SixteenBits(FieldText(form, 6));
    ranges.attributeFrom = static_cast<std::uint8_t>(kit::TextToNumber(FieldText(form, 7)));
    ranges.attributeUntil = static_cast<std::uint8_t>(kit::TextToNumber(FieldText(form, 8)));
    marked.AddAscending(RecordsWithin(ranges));
  }
  kit::FormClear(form);
  return form.confirmed;
}

// Returns whether F10 ended the form, also when nothing was typed or no user is marked and so
// nothing was updated.
bool UpdateFields(const MarkedSet& marked) {
  const kit::DialogGuard dialog;
  DrawFormBox(kUpdateBox, 54, "Update Fields ");
  kit::WriteAt(41, 12, "Selected Users");
  kit::WriteAt(25, 20, "F10 to update selected records, ESC to return");
  kit::SetColors(kWhite, kRed);
  kit::ColorRow(kUpdateBox.Inner().left, kUpdateBox.Inner().right, 20, 1);

  kit::SetWindow(kUpdateWindow);
  kit::SetColors(kBlack, kLightGrey);
  kit::WriteAt(1, 3, "Sub Date: ");
  kit::WriteAt(1, 5, "Security: ");
  kit::WriteAt(1, 7, "Attribute: ");

  GroupForm form;
  kit::FormInit(form);
  form.attribute = Attribute(kBlack, kGreen);
  form.exitKeys.set(platform::key::kF10);
  kit::FormAddField(DateField("00-00-0000", 11, 3), form);
  // Security and attribute start empty so that an untouched field can be told from a typed 0.
  kit::FormAddField(TextField("", 11, 5, 5, kDigits, "0..65535"), form);
  // One character out of 0, 1, 3 and 5 is all the field takes, so it needs no entry in
  // attributeFields.
  kit::FormAddField(TextField("", 12, 7, 1, "0135", "Attributes allowed: 0,1,3,5"), form);
  form.securityFields = {2};
  kit::FormRun(form);

  if (form.confirmed) {
    GroupUpdate update;
    update.subDate = TypedDate(FieldText(form, 1));
    // An empty field leaves the value unset in the update; without this test SixteenBits could
    // turn it into a security of 0.
    if (const std::string s = FieldText(form, 2); !s.empty()) update.security = SixteenBits(s);
    if (const std::string a = FieldText(form, 3); !a.empty()) {
      update.attribute = static_cast<std::uint8_t>(kit::TextToNumber(a));
    }
    // A date of 0 counts as no new date.
    const bool changes = update.subDate != 0 || update.security || update.attribute;
    if (changes && !marked.empty()) UpdateMarkedUsers(marked, update);
  }
  kit::FormClear(form);
  return form.confirmed;
}

}  // namespace manager
