#include "manager/add_user_screen.h"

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
#include "manager/passwords_report.h"
#include "manager/typed_values.h"
#include "manager/user_database.h"
#include "manager/user_form_parts.h"
#include "platform/console.h"

namespace manager {

using formats::kMaxNameLength;
using formats::kNormalUpdate;
using formats::kSysopMark;
using formats::UserRecord;
namespace {

using namespace kit::color;

// The number by which the name field is recognised in OnLeaveField and its text read and
// rewritten. AddUserScreen adds this field ahead of the date and security fields.
constexpr int kNameField = 1;

constexpr kit::Box kScreenBox{
    .left = 14, .top = 5, .right = 67, .bottom = 17, .look = kUserScreenLook};
// The form's window, (16, 7)-(66, 17): a column and a row of margin inside
// the frame, down to the bottom frame's row.
constexpr kit::Box kFormWindow = kScreenBox.Shrunk({.left = 2, .top = 2, .right = 1});
// In kFormWindow.
constexpr UserFormLayout kLayout{
    .subDateRow = 3, .securityRow = 5, .siteRow = 9, .bannerColumn = 17, .bannerRow = 10};

void DrawScreen(const UserRecord& user) {
  kit::DrawBox(kScreenBox);
  kit::SetWindow(kit::kWholeScreen);
  kit::DrawBoxTitle(kScreenBox, 41, "Adding a new user ", kYellow);

  kit::SetWindow(kFormWindow);
  platform::TextColor(kBlack);
  kit::WriteAt(1, 1, "User Name: ");
  kit::WriteAt(1, 3, "Sub Date: " + kit::DisplayDate(user.SubDate()));
  kit::WriteAt(1, 5, "Security: 0");
  platform::TextColor(kDarkGrey);
  kit::WriteAt(1, 7, "Attribute: " + kit::NumberText(user.Attribute()));
  kit::WriteAt(1, 9, "Site #: 0");
  platform::TextColor(kBlack);
  DrawKeyLabels({{38, 5, "F2", " - Level"}, {38, 7, "F3", " - SYSOP"}, {37, 9, "F10", " - Save"}});
}

class AddUserForm : public UserForm {
 public:
  AddUserForm() : UserForm(kLayout) {}

  void OnLeaveField() override {
    // There may be no current field, hence the null test before its number is read.
    if (Current() != nullptr && Current()->number == kNameField) CapitalizeName();
    UserForm::OnLeaveField();
  }

 private:
  void OnScreenKey(int code) override {
    if (code == platform::key::kF10) Insert();
  }

  // Insert makes the new user's key, marked when `sysop` is set; until then
  // the mark only follows F3.
  void SetSysopMark(bool on) override {
    user.SetStoredKey(user.StoredKey() + (on ? kSysopMark : -kSysopMark));
  }

  void CapitalizeName() {
    const std::string text = FieldText(*this, kNameField);
    if (text.empty()) return;
    ShowFieldText(*this, kNameField, CapitalizedName(text));
  }

  void Insert() {
    std::string name = FieldText(*this, kNameField);
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    TakeSharedFields();
    if (sysop && !SiteTagFits(name, site)) {
      PostStatusNotice(NoRoomForTag(site));
      return;
    }
    if (!kit::AskYesNo("Insert the user " + name + " ?")) return;
    // A nameless user is never inserted, also not as the bare tag of a site
    // operator.
    if (name.empty()) return;
    user = NewUserRecord(user, name, sysop, site);
    if (!InsertUser(user)) return;
    ShowRecordUpdated();
    PasswordsReport(kit::StripSiteTag(user.Name()), kit::DateToText(user.SubDate()),
                    kit::BaseUserKey(user.StoredKey()), user.Attribute(), kit::EuropeanDates);
  }
};

}  // namespace

void AddUserScreen() {
  kit::SetCursorShape(0, 0);
  const kit::OnScopeEnd wholeScreenAfter([] {
    kit::SetWindow(kit::kWholeScreen);
    DropStatusNotice();
  });
  const kit::ScreenGuard screen;
  AddUserForm form;
  form.user.SetSubDate(StartDate);
  form.user.SetAttribute(kNormalUpdate);
  DrawScreen(form.user);

  kit::FormInit(form);
  form.exitKeys.set(platform::key::kF2);
  form.exitKeys.set(platform::key::kF3);
  form.exitKeys.set(platform::key::kF10);
  kit::FormAddField(MakeField("", 12, 1, kMaxTypedNameLength, 26, false, kit::CharRange(32, 255),
                              "Name up to 25 characters"),
                    form);
  form.AddSubDateField(kit::DisplayDate(kit::Today()));
  form.AddSecurityField("0");
  kit::FormRun(form);
  kit::FormClear(form);
}

}  // namespace manager
