#include "manager/level_select.h"

#include <string>

#include "kit/colors.h"
#include "kit/forms.h"
#include "kit/refusal.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/levels_list.h"
#include "manager/manager_settings.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/typed_values.h"
#include "platform/console.h"

namespace manager {

using formats::UserRecord;

namespace {

using namespace kit::color;

constexpr int kLevelWidth = 6;

// The level a text names, or the one before it when the text names none
// that a level number can be; a refusal is said on the status line.
std::int16_t TakeLevel(std::string& text, std::int16_t before, bool& refused) {
  refused = false;
  if (const std::optional<std::int16_t> level = TypedLevel(text)) return *level;
  StatusLine(kit::ValueRefusal("Level", text, "-32768..32767").Said());
  text = kit::NumberText(before);
  refused = true;
  return before;
}

}  // namespace

void LevelSelect(UserRecord& record) {
  const kit::DialogGuard dialog;
  constexpr kit::BoxLook kLevelSelectLook{
      .frame = kLightCyan, .fill = kCyan, .margin = true, .shadow = true};
  constexpr kit::Box box{
      .left = 38, .top = 11, .right = 65, .bottom = 13, .look = kLevelSelectLook};
  kit::DrawBox(box);
  StatusLine("Press ENTER for a list with the first 39 levels");
  kit::SetWindow(kit::kWholeScreen);
  kit::DrawBoxTitle(box, 47, "Level Select ", kLightBlue);
  platform::TextColor(kWhite);
  kit::WriteAt(40, 12, "Level: 0");
  kit::WriteAt(45, 13, " F10 - Change ");

  UserRecord local = record;
  std::int16_t level = 0;
  kit::ExitKeys.reset();
  kit::ExitKeys.set(platform::key::kF10);
  kit::InputChars = kit::CharsOf("-0123456789");
  kit::EditResult r;
  bool refused = false;
  do {
    kit::SetCursorShape(1, 5);
    platform::GotoXY(47, 12);
    std::string t = kit::NumberText(level);
    r = kit::EditText(t, kLevelWidth);
    level = TakeLevel(t, level, refused);
    const LevelValues values = LookupLevel(level);
    local.SetSecurity(values.security);
    local.SetSubDate(kit::AddDays(StartDate, values.days));
    kit::SetCursorShape(0, 0);
    if (r == kit::kEditEnter) {
      LevelsList(t);
      level = TakeLevel(t, level, refused);
    }
    // A refused level is no choice: F10 on it stays in the dialog, as
    // leaving the field with Up or Down does.
  } while (r != kit::kEditAbandon && (r != kit::kEditFunction || refused));
  if (r == kit::kEditFunction && kit::LastExitKey == platform::key::kF10) record = local;
}

}  // namespace manager
