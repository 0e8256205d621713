#include "manager/add_user_screen.h"

#include <iterator>
#include <string>

#include "kit/colors.h"
#include "kit/forms.h"
#include "kit/keys.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/level_select.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/passwords_report.h"
#include "manager/typed_values.h"
#include "manager/user_database.h"
#include "manager/user_form_parts.h"
#include "platform/console.h"

namespace manager {
namespace {

using namespace kit::color;

enum Field : int { kNameField = 1, kSubDateField = 2, kSecurityField = 3, kSiteField = 4 };
constexpr std::size_t kTypedNameMax = 25;

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

class AddUserForm : public kit::Form {
 public:
  bool sysop = false;
  UserRecord user;  // key decoded
  std::int16_t site = 0;

  void OnEnterField() override {
    refusedNow_ = false;
    if (Current() != nullptr) enteredText_ = Current()->field.text;
    ShowFieldHelp(*this);
  }

  void OnLeaveField() override {
    if (Current() == nullptr) return;
    if (Current()->number == kNameField) CapitalizeName();
    if (Current()->number == kSecurityField) {
      refusedNow_ = RefuseBadSecurity(*this, kSecurityField, enteredText_);
    }
  }

  void OnFunctionKey() override {
    const kit::WindowGuard window;
    if (refusedNow_) return;
    switch (kit::LastExitKey) {
      case platform::key::kF2:
        ChangeLevel();
        break;
      case platform::key::kF3:
        sysop ? SysopOff() : SysopOn();
        break;
      case platform::key::kF10:
        Insert();
        break;
      default:
        break;
    }
  }

 private:
  void CapitalizeName() {
    const std::string text = FieldText(*this, kNameField);
    if (text.empty()) return;
    ShowFieldText(*this, kNameField, CapitalizedName(text));
  }

  void ChangeLevel() {
    LevelSelect(user);
    platform::TextBackground(kLightGrey);
    const std::string date = kit::DisplayDate(user.SubDate());
    kit::WriteAt(11, 3, date);
    kit::WriteAt(11, 5, "     ");
    const std::string security = kit::NumberText(user.Security());
    kit::WriteAt(11, 5, security);
    ShowFieldText(*this, kSubDateField, date);
    ShowFieldText(*this, kSecurityField, security);
  }

  void SysopOff() {
    platform::TextBackground(kLightGrey);
    platform::GotoXY(17, 10);
    platform::WriteLn(std::string(kBannerWidth, ' '));
    sysop = false;
    site = 0;
    platform::TextColor(kDarkGrey);
    kit::WriteAt(1, 9, "Site #: 0   ");
    user.SetUserKey(user.UserKey() - kSysopMark);
    if (Current() != nullptr && Current()->number == kSiteField) current = std::prev(current);
    kit::FormRemoveLastField(*this);
  }

  void SysopOn() {
    platform::GotoXY(17, 10);
    kit::WriteColorText(SysopBanner());
    kit::SetColors(kBlack, kLightGrey);
    sysop = true;
    site = 0;
    kit::WriteAt(1, 9, "Site #:    ");
    kit::WriteAt(9, 9, "0");
    user.SetUserKey(user.UserKey() + kSysopMark);
    kit::FormAddField(MakeField("0", 9, 9, 3, 4, false, kit::CharsOf("0123456789"), "1..999"),
                      *this);
  }

  void Insert() {
    std::string name = FieldText(*this, kNameField);
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    user.SetSubDate(kit::TextToDate(kit::SwapDateOrder(FieldText(*this, kSubDateField))));
    if (const auto security = TypedSecurity(FieldText(*this, kSecurityField))) {
      user.SetSecurity(*security);
    }
    if (sysop) site = static_cast<std::int16_t>(kit::TextToNumber(FieldText(*this, kSiteField)));
    if (sysop && !SiteTagFits(name, site)) {
      PostStatusNotice(NoRoomForTag(site));
      return;
    }
    if (!kit::AskYesNo("Insert the user " + name + " ?")) return;
    // A nameless user is never inserted, also not as the bare tag of a site
    // operator.
    if (name.empty()) return;
    kit::UserKey key = kit::NewUserKey(name);
    if (sysop) {
      name = WithSiteTag(name, site);
      key += kSysopMark;
    }
    user.SetName(name);
    user.SetUserKey(key);
    user.SetLastUpdate(kit::Today());
    if (!InsertUser(user)) return;
    ShowRecordUpdated();
    PasswordsReport(kit::StripSiteTag(name), kit::DateToText(user.SubDate()), kit::BaseUserKey(key),
                    kit::EuropeanDates);
  }

  std::string enteredText_;
  bool refusedNow_ = false;
};

constexpr kit::BoxLook kScreenLook{.frame = kWhite, .fill = kLightGrey, .shadow = true};
constexpr kit::Box kScreenBox{.left = 14, .top = 5, .right = 67, .bottom = 17, .look = kScreenLook};

void DrawScreen(const AddUserForm& form) {
  kit::DrawBox(kScreenBox);
  platform::Window(1, 1, 80, 25);
  kit::DrawBoxTitle(kScreenBox, 41, "Adding a new user ", kYellow);

  platform::Window(16, 7, 66, 17);
  platform::TextColor(kBlack);
  kit::WriteAt(1, 1, "User Name: ");
  kit::WriteAt(1, 3, "Sub Date: " + kit::DisplayDate(form.user.SubDate()));
  kit::WriteAt(1, 5, "Security: 0");
  platform::TextColor(kDarkGrey);
  kit::WriteAt(1, 7, "Attribute: " + kit::NumberText(form.user.Attribute()));
  kit::WriteAt(1, 9, "Site #: 0");
  platform::TextColor(kBlack);
  platform::GotoXY(38, 5);
  kit::WriteColorText(KeyText("F2", " - Level"));
  platform::GotoXY(38, 7);
  kit::WriteColorText(KeyText("F3", " - SYSOP"));
  platform::GotoXY(37, 9);
  kit::WriteColorText(KeyText("F10", " - Save"));
}

}  // namespace

std::string CapitalizedName(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char& c = text[i];
    if (i == 0 || text[i - 1] == ' ') {
      if (IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
    } else if (IsUpper(c)) {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

void AddUserScreen() {
  kit::SetCursorShape(0, 0);
  const kit::OnScopeEnd wholeScreenAfter([] {
    platform::Window(1, 1, 80, 25);
    DropStatusNotice();
  });
  const kit::ScreenGuard screen;
  AddUserForm form;
  form.user.SetSubDate(StartDate);
  form.user.SetAttribute(kNormalUpdate);
  DrawScreen(form);

  kit::FormInit(form);
  form.exitKeys.set(platform::key::kF2);
  form.exitKeys.set(platform::key::kF3);
  form.exitKeys.set(platform::key::kF10);
  kit::FormAddField(MakeField("", 12, 1, kTypedNameMax, 26, false, kit::CharRange(32, 255),
                              "Name up to 25 characters"),
                    form);
  kit::FormAddField(MakeField(kit::DisplayDate(kit::Today()), 11, 3, 10, 11, true, {}, DateHint()),
                    form);
  kit::FormAddField(MakeField("0", 11, 5, 5, 6, false, kit::CharsOf("0123456789"), "0..65535"),
                    form);
  kit::FormRun(form);
  kit::FormClear(form);
}

}  // namespace manager
