/*
 * Puts a small menu over the form and carries a number through it: the field's text becomes the
 * start entry, and the entry the menu ends on goes back as the field's text. What changes is the
 * form's field, not the settings record; guards put the window and the screen back on return.
 */
#include "settings-editor/choose_from_list.h"

#include <span>
#include <string_view>

#include "formats/converter_settings.h"
#include "kit/colors.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "platform/console.h"

namespace settings {

using formats::kDateFormatNames;
using formats::kLogLevelNames;

namespace {

using namespace kit::color;

constexpr std::uint8_t kHighlight = Attribute(kBlack, kLightGrey);
constexpr std::uint8_t kNormal = Attribute(kYellow, kMagenta);
constexpr int kFirstRow = 17;

std::span<const std::string_view> Entries(PickList list) {
  if (list == PickList::kDateFormat) return kDateFormatNames;
  return kLogLevelNames;
}

}  // namespace

void ChooseFromList(kit::Form& form, int fieldNumber, PickList list) {
  kit::FormField field;
  if (!kit::FormGetField(fieldNumber, field, form)) return;
  const std::span<const std::string_view> entries = Entries(list);
  const int count = static_cast<int>(entries.size());

  // The guards end in reverse order, so the picture is put back while the whole screen is still
  // the window, and the caller's window returns last.
  const kit::WindowGuard window;
  kit::SetWindow(kit::kWholeScreen);
  // Shown again from OffScreen, the screen as it was before the list.
  const kit::ScreenGuard screen(kit::OffScreen);
  constexpr kit::BoxLook kListLook{.frame = kWhite, .fill = kMagenta};
  // Three entries take rows 17 to 19 and put the bottom frame on row 20; four put it on row 21.
  const kit::Box box{
      .left = 30, .top = 16, .right = 45, .bottom = kFirstRow + count, .look = kListLook};
  kit::DrawBox(box);

  kit::Menu menu;
  kit::MenuInit(menu);
  platform::SetTextAttr(kNormal);
  for (int k = 0; k < count; ++k) {
    const auto row = static_cast<std::uint8_t>(kFirstRow + k);
    kit::MenuAddItem(kit::MenuBar(box.Inner(), row, kHighlight, kNormal), k, menu);
    kit::WriteAt(32, row, entries[k]);
  }
  // A "7" in a list of three starts on entry 0, and Esc then still stores "0" over it.
  const std::int32_t value = kit::TextToNumber(field.text);
  menu.chosen = static_cast<std::uint8_t>(value >= 0 && value < count ? value : 0);
  kit::MenuRun(menu);
  // Esc leaves chosen where the list started.
  field.text = kit::NumberText(menu.chosen);
  kit::FormSetField(fieldNumber, field, form);

  kit::MenuDone(menu);
}

}  // namespace settings
