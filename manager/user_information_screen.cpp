#include "manager/user_information_screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "formats/site_tag.h"
#include "kit/colors.h"
#include "kit/forms.h"
#include "kit/keys.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/passwords_list.h"
#include "manager/passwords_report.h"
#include "manager/typed_values.h"
#include "manager/user_database.h"
#include "manager/user_form_parts.h"
#include "platform/console.h"

namespace manager {

using formats::kDeleteUser;
using formats::kRegisteredNormalUpdate;
using formats::kRegisteredRenewUser;
using formats::kUserRecordSize;
using formats::UpdateActionText;
using formats::UserRecord;
namespace {

using namespace kit::color;

// The update actions menu.
constexpr std::uint8_t kOptionBar = Attribute(kBlack, kLightGrey);
constexpr std::uint8_t kOptionText = Attribute(kYellow, kMagenta);
constexpr std::uint8_t kOptionNotOffered = Attribute(kDarkGrey, kMagenta);

// Between Sub Date and Security.
constexpr int kAttributeField = 2;

constexpr kit::Box kScreenBox{
    .left = 15, .top = 4, .right = 70, .bottom = 19, .look = kUserScreenLook};
// The name header spans the frame's columns, between its top and bottom.
constexpr kit::Box kHeaderWindow = kScreenBox.Shrunk({.top = 1, .bottom = 1});
// The form's window, (19, 5)-(69, 18): a margin of three columns inside the
// frame on the left, none on the right.
constexpr kit::Box kFormWindow = kHeaderWindow.Shrunk({.left = 4, .right = 1});
// In kFormWindow.
constexpr UserFormLayout kLayout{
    .subDateRow = 7, .securityRow = 11, .siteRow = 13, .bannerColumn = 33, .bannerRow = 1};

void DrawFrame() {
  kit::DrawBox(kScreenBox);
  kit::SetWindow(kit::kWholeScreen);
  kit::DrawBoxTitle(kScreenBox, 43, "User Information ", kYellow);
}

// The last day still counts: a Sub Date equal to today has not expired.
bool Expired(kit::PackedDate subDate) {
  return kit::DateSortKey(subDate) < kit::DateSortKey(kit::Today());
}

// "EXPIRED" and the row in light green on red; `clear` blanks the row of a
// subscription that runs.
void ExpiryMark(kit::PackedDate subDate, bool clear) {
  if (Expired(subDate)) {
    kit::WriteAt(20, 14, "EXPIRED");
    kit::SetColors(kLightGreen, kRed);
    kit::ColorRow(1, 48, 14, 1);
    kit::SetColors(kBlack, kLightGrey);
  } else if (clear) {
    platform::TextBackground(kLightGrey);
    kit::WriteAt(1, 14, std::string(48, ' '));
  }
}

void DrawNameHeader(const std::string& name) {
  kit::SetWindow(kHeaderWindow);
  platform::TextColor(kWhite);
  const int n = static_cast<int>(name.size());
  const int c = (51 - n) / 2;
  kit::WriteAt(c, 1, "\xD5" + std::string(n + 2, '\xCD') + "\xB8");
  kit::WriteAt(2, 2, std::string(std::max(0, c - 2), '\xC4') + "\xB4 " + name + " \xC3");
  const int after = platform::WhereX();
  platform::Write(std::string(std::max(0, 56 - after), '\xC4'));
  kit::WriteAt(c, 3, "\xD4" + std::string(n + 2, '\xCD') + "\xBE");
}

void DrawLabels(const UserForm& form) {
  const UserRecord& r = form.user;
  platform::TextColor(kDarkGrey);
  kit::WriteAt(1, 5, "Last Update: " + kit::DisplayDate(r.LastUpdate()));
  platform::TextColor(kBlack);
  kit::WriteAt(1, 7, "Sub Date: " + kit::DisplayDate(r.SubDate()));
  kit::WriteAt(1, 9, "Attribute: " + kit::NumberText(r.Attribute()));
  kit::WriteAt(1, 11, "Security: " + kit::NumberText(r.Security()));
  if (!form.sysop) platform::TextColor(kDarkGrey);
  kit::WriteAt(1, 13, "Site #: " + kit::NumberText(form.site));
  platform::TextColor(kBlack);
  DrawKeyLabels({{29, 5, "F2", " - Change Level"},
                 {29, 7, "F3", " - SYSOP"},
                 {29, 9, "F4", " - Print Passwords"},
                 {29, 11, "F5", " - Show Passwords"},
                 {28, 13, "F10", " - Save"}});
}

// `user` is the working record: the Name without its tag, which Save puts
// on the record it hands back.
class UserInformationForm : public UserForm {
 public:
  UserInformationForm() : UserForm(kLayout) {}

  bool saved = false;
  UserRecord savedRecord;
  // The record's Name and number in the file when the screen opened.
  std::string nameOnFile;
  std::int64_t recordNumber = 0;

  // The fields into the working record.
  void Collect() {
    TakeSharedFields();
    // The field takes one character out of "0135", so the value fits eight bits.
    user.SetAttribute(
        static_cast<std::uint8_t>(kit::TextToNumber(FieldText(*this, kAttributeField))));
  }

  void OnEnterKey() override {
    if (Current() == nullptr || Current()->number != kAttributeField) return;
    UserOptions();
  }

 private:
  kit::UserKey Key() const { return user.StoredKey(); }

  void OnScreenKey(int code) override {
    switch (code) {
      case platform::key::kF4:
        PrintPasswords();
        break;
      case platform::key::kF5:
        StatusLine("Up/Down keys");
        // The window shows what the fields hold now, saved or not, as the
        // report does.
        PasswordsList(kit::BaseUserKey(Key()), ActionNow());
        break;
      case platform::key::kF10:
        Save();
        break;
      default:
        break;
    }
  }

  // Only a key that carries the mark loses it, and only one without it
  // gains it: the passwords come from the key without it and must stay as
  // they are.
  void SetSysopMark(bool on) override { user.SetStoredKey(WithSysopMark(Key(), on)); }

  bool MayBecomeSysop() override {
    // Site 0 is what SysopOn starts with; Save checks again with the number typed by then.
    if (SiteTagFits(user.Name(), 0)) return true;
    PostStatusNotice(NoRoomForTag(0));
    return false;
  }

  void PrintPasswords() {
    // The report shows what the fields hold now, saved or not.
    UserRecord shown = user;
    shown.SetSubDate(kit::TextToDate(kit::SwapDateOrder(SubDateText())));
    shown.SetAttribute(ActionNow());
    if (shown.Attribute() >= kDeleteUser) return;
    PasswordsReport(kit::StripSiteTag(shown.Name()), kit::DateToText(shown.SubDate()),
                    kit::BaseUserKey(Key()), shown.Attribute(), kit::EuropeanDates);
  }

  // The update action in its field now.
  std::uint8_t ActionNow() {
    return static_cast<std::uint8_t>(kit::TextToNumber(FieldText(*this, kAttributeField)));
  }

  void Save() {
    Collect();
    if (sysop && !SiteTagFits(user.Name(), site)) {
      PostStatusNotice(NoRoomForTag(site));
      return;
    }
    // Saved with another action, his mark would no longer read as an
    // operator's and his tag would count as part of his name everywhere.
    if (sysop && !OperatorActionAllowed(user.Attribute())) {
      PostStatusNotice(OperatorActionRefused(user.Attribute()) + "; not changed");
      return;
    }
    const UserRecord toSave = RecordToSave(user, sysop, site);
    // A tag put on or taken off moves the user in the file; a name another
    // user has is refused now, before "Record was updated" promises a save.
    if (toSave.Name() != nameOnFile && NameTakenByAnother(toSave.Name(), recordNumber)) {
      ShowDuplicateName(kit::CurrentWindowBox());
      return;
    }
    savedRecord = toSave;
    ShowRecordUpdated();
    saved = true;
    ExpiryMark(user.SubDate(), true);
  }

  void UserOptions() {
    const kit::WindowGuard window;
    kit::SetWindow(kit::kWholeScreen);
    const kit::ScreenGuard screen(kit::OffScreen);
    constexpr kit::BoxLook kOptionsLook{.frame = kWhite, .fill = kMagenta};
    constexpr kit::Box kOptionsBox{
        .left = 26, .top = 11, .right = 56, .bottom = 18, .look = kOptionsLook};
    kit::DrawBox(kOptionsBox);
    // One row per update action, from the frame down; the offered ones are
    // the menu's items, numbered as the action.
    const kit::Box rows = kOptionsBox.Inner();
    kit::Menu menu;
    kit::MenuInit(menu);
    for (const int number : {0, 1, 3, 5}) {
      kit::MenuAddItem(kit::MenuBar(rows, rows.top + number, kOptionBar, kOptionText), number,
                       menu);
    }
    platform::SetTextAttr(kOptionText);
    for (int value = 0; value <= kDeleteUser; ++value) {
      const bool offered = value != kRegisteredNormalUpdate && value != kRegisteredRenewUser;
      platform::SetTextAttr(offered ? kOptionText : kOptionNotOffered);
      kit::WriteAt(rows.left + 1, rows.top + value, UpdateActionText(value));
    }
    menu.chosen = static_cast<std::uint8_t>(kit::TextToNumber(FieldText(*this, kAttributeField)));
    kit::MenuRun(menu);
    kit::FormField field;
    kit::FormGetField(kAttributeField, field, *this);
    field.text = kit::NumberText(menu.chosen);
    kit::FormSetField(kAttributeField, field, *this);
    kit::MenuDone(menu);
  }
};

}  // namespace

std::int64_t UserInformationScreen(UserRecord& record) {
  const kit::OnScopeEnd leaveAsTheListWants([] {
    kit::SetWindow(kUsersListBox.Inner());
    platform::TextColor(kWhite);
    kit::InputChars = kit::CharRange(32, 255);
    DropStatusNotice();
  });
  const kit::ScreenGuard screen;
  DrawFrame();

  UserInformationForm form;
  form.nameOnFile = record.Name();
  form.recordNumber = UserFile.FilePos() - 1;
  std::int64_t place = form.recordNumber;
  const UserEdit edit = OpenUserEdit(record);
  form.user = edit.user;
  kit::InputChars = kit::CharsOf("0123456789");
  kit::SetWindow(kFormWindow);
  ExpiryMark(record.SubDate(), false);

  if (edit.marked) {
    form.ShowSysopBanner();
    form.sysop = edit.sysop;
    form.site = edit.site;
  }
  const UserRecord reference = form.user;
  const std::int16_t referenceSite = form.site;

  kit::FormInit(form);
  form.enterHookOn = true;
  form.exitKeys.set(platform::key::kF2);
  form.exitKeys.set(platform::key::kF3);
  form.exitKeys.set(platform::key::kF4);
  form.exitKeys.set(platform::key::kF5);
  form.exitKeys.set(platform::key::kF10);
  const UserRecord& w = form.user;
  form.AddSubDateField(kit::DisplayDate(w.SubDate()));
  kit::FormAddField(MakeField(kit::NumberText(w.Attribute()), 12, 9, 1, 2, false,
                              kit::CharsOf("0135"), "Press ENTER for options"),
                    form);
  form.AddSecurityField(kit::NumberText(w.Security()));
  if (form.sysop) form.AddSiteField(form.site);

  DrawNameHeader(form.user.Name());
  kit::SetWindow(kFormWindow);
  DrawLabels(form);

  for (;;) {
    kit::FormRun(form);
    form.Collect();
    if (form.saved) {
      if (const std::optional<std::int64_t> saved = SaveUserRecord(form.savedRecord)) {
        record = form.savedRecord;
        place = *saved;
        break;
      }
      // Refused: nothing was written, and the form goes on.
      form.saved = false;
      continue;
    }
    const bool changed =
        !kit::SameBytes(form.user.bytes().data(), reference.bytes().data(), kUserRecordSize) ||
        form.site != referenceSite;
    if (!changed || kit::AskYesNo("Exit without save ?")) break;
  }
  kit::FormClear(form);
  return place;
}

}  // namespace manager
