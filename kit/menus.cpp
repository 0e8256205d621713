#include "kit/menus.h"

#include <string>

#include "kit/colors.h"
#include "kit/glyphs.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "platform/console.h"

namespace kit {
namespace {

std::size_t Next(const Menu& menu, std::size_t at) {
  return at + 1 == menu.items.size() ? 0 : at + 1;
}

std::size_t Previous(const Menu& menu, std::size_t at) {
  return at == 0 ? menu.items.size() - 1 : at - 1;
}

// The item of the lowest number, the first of them met going on from `from`.
std::size_t LowestItem(const Menu& menu, std::size_t from) {
  std::size_t lowest = from;
  for (std::size_t at = Next(menu, from); at != from; at = Next(menu, at)) {
    if (menu.items[at].number < menu.items[lowest].number) lowest = at;
  }
  return lowest;
}

void Highlight(const MenuItem& item, std::uint8_t attr) {
  platform::SetTextAttr(attr);
  ColorRow(item.left, item.right, item.row, 1);
}

// Starts where the caller wants: from current forward to the first item whose
// number is not below chosen. A chosen above every number would circle for
// ever, so after one full round the run starts on the lowest item.
void FindStartItem(Menu& menu) {
  const std::size_t start = menu.current;
  for (std::size_t steps = 0;
       menu.items[menu.current].number < menu.chosen && steps < menu.items.size(); ++steps) {
    menu.current = Next(menu, menu.current);
  }
  if (menu.items[menu.current].number < menu.chosen) menu.current = LowestItem(menu, start);
}

}  // namespace

void MenuInit(Menu& menu) {
  MenuDone(menu);
  menu.chosen = 1;
  menu.escaped = false;
}

// After the run of ascending numbers that starts at the first item: the end
// of the menu while the numbers ascend, as every caller adds them.
void MenuAddItem(const MenuItemDescription& description, int number, Menu& menu) {
  MenuItem item{.left = description.left,
                .row = description.row,
                .right = description.right,
                .highlight = description.highlight,
                .normal = description.normal};
  std::size_t last = 0;
  while (last + 1 < menu.items.size() && menu.items[last + 1].number > menu.items[last].number) {
    ++last;
  }
  const int automatic = menu.items.empty() ? 1 : menu.items[last].number + 1;
  item.number = static_cast<std::uint8_t>(number == kAutoNumber ? automatic : number);
  const std::size_t at = menu.items.empty() ? 0 : last + 1;
  menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(at), item);
  menu.current = 0;
}

void MenuRun(Menu& menu) {
  if (menu.items.empty()) return;
  const AttributeGuard attribute;
  FindStartItem(menu);
  menu.escaped = false;
  Highlight(menu.items[menu.current], menu.items[menu.current].highlight);
  for (;;) {
    const int ch = platform::ReadKey();
    if (ch == 0) {
      const int code = platform::ReadKey();
      if (code == platform::key::kUp || code == platform::key::kDown) {
        Highlight(menu.items[menu.current], menu.items[menu.current].normal);
        menu.current =
            code == platform::key::kUp ? Previous(menu, menu.current) : Next(menu, menu.current);
        Highlight(menu.items[menu.current], menu.items[menu.current].highlight);
      }
    } else if (ch == platform::key::kEnter) {
      menu.chosen = menu.items[menu.current].number;
      break;
    } else if (ch == platform::key::kEsc) {
      menu.escaped = true;
      break;
    }
  }
}

void MenuDone(Menu& menu) {
  menu.items.clear();
  menu.current = 0;
}

bool AskYesNo(std::string_view question) {
  // The question's box keeps the screen in OffScreen, so nothing composed
  // there may be wanted across a question.
  const WindowGuard window;
  const ScreenGuard screen(OffScreen);
  SetWindow(kWholeScreen);
  constexpr BoxLook kQuestionLook{.frame = color::kLightRed, .fill = color::kRed, .margin = true};
  constexpr Box kQuestionBox{
      .left = 20, .top = 5, .right = 60, .bottom = 10, .look = kQuestionLook};
  DrawBox(kQuestionBox);

  Menu menu;
  MenuInit(menu);
  constexpr std::uint8_t kBar = color::Attribute(color::kWhite, color::kBlue);
  constexpr std::uint8_t kItem = color::Attribute(color::kWhite, color::kRed);
  const Box bar = kQuestionBox.Inner();
  for (const int row : {8, 9}) MenuAddItem(MenuBar(bar, row, kBar, kItem), kAutoNumber, menu);

  platform::TextBackground(color::kRed);
  platform::TextColor(color::kYellow);
  // Centred in 38 columns from the frame, as the DOS box centred it.
  WriteAt(CentredColumn(kQuestionBox.left, 38, question.size()), 6, question);
  platform::TextColor(color::kWhite);
  WriteAt(37, 8, "Yes");
  WriteAt(37, 9, "No");
  platform::TextColor(color::kBlack);
  const int ruleWidth = bar.right - bar.left + 1;
  WriteAt(bar.left, 7, glyph::Text(static_cast<std::size_t>(ruleWidth), glyph::kHorizontal));

  MenuRun(menu);
  const bool result = !(menu.chosen == 2 || menu.escaped);
  MenuDone(menu);
  return result;
}

}  // namespace kit
