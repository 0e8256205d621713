/*
 * Runs menus whose items form a doubly linked ring, and a yes/no question built on one. A caller
 * adds items, writes their texts on the screen itself, calls MenuRun and then reads chosen and
 * escaped; the menu only recolours rows. Menu's current is the one handle to the ring, so adding,
 * moving and freeing all start from it, and null means an empty menu.
 */
#include "kit/menus.h"

#include <algorithm>
#include <string>

#include "kit/colors.h"
#include "kit/glyphs.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "platform/console.h"

namespace kit {
namespace {

// The ring has no marked start, so the lowest number counts as first. The pointer must not be
// null.
MenuItem* FirstItem(MenuItem* any) {
  MenuItem* item = any;
  for (MenuItem* walk = any->next; walk != any; walk = walk->next) {
    if (walk->number < item->number) item = walk;
  }
  return item;
}

std::size_t RingSize(const MenuItem* any) {
  std::size_t n = 1;
  for (const MenuItem* walk = any->next; walk != any; walk = walk->next) ++n;
  return n;
}

void Highlight(const MenuItem& item, std::uint8_t attr) {
  platform::SetTextAttr(attr);
  ColorRow(item.left, item.right, item.row, 1);
}

// Starts where the caller wants: from current forward to the first item whose
// number is not below chosen. A chosen above every number would circle for
// ever, so after one full round the run starts on the first item.
void FindStartItem(Menu& menu) {
  const std::size_t size = RingSize(menu.current);
  std::size_t steps = 0;
  // With items 1 to 3, current on 1 and chosen 9, three steps lead back to 1 and the step limit
  // ends the loop.
  while (menu.current->number < menu.chosen && steps < size) {
    menu.current = menu.current->next;
    ++steps;
  }
  if (menu.current->number < menu.chosen) menu.current = FirstItem(menu.current);
}

}  // namespace

Menu::~Menu() {
  // Does nothing after an explicit MenuDone, which leaves current null.
  MenuDone(*this);
}

void MenuInit(Menu& menu) {
  MenuDone(menu);
  menu.chosen = 1;
  menu.escaped = false;
}

void MenuAddItem(const MenuItemDescription& description, int number, Menu& menu) {
  auto* item = new MenuItem;
  item->left = description.left;
  item->row = description.row;
  item->right = description.right;
  item->highlight = description.highlight;
  item->normal = description.normal;
  if (menu.current == nullptr) {
    item->next = item->prev = item;
    item->number = static_cast<std::uint8_t>(number == kAutoNumber ? 1 : number);
    menu.current = item;
    return;
  }
  MenuItem* first = menu.current;
  // Walks on while the numbers rise, to find the menu's end. With 1, 2, 3 and current on 1, the
  // new item goes in after 3 and is numbered 4 if kAutoNumber is given.
  MenuItem* last = first;
  while (last->next != first && last->next->number > last->number) last = last->next;
  // The old successor must be read before last->next is overwritten, or the ring would be lost.
  item->next = last->next;
  item->prev = last;
  item->number = static_cast<std::uint8_t>(number == kAutoNumber ? last->number + 1 : number);
  item->next->prev = item;
  last->next = item;
  menu.current = first;
}

void MenuRun(Menu& menu) {
  if (menu.current == nullptr) return;
  const AttributeGuard attribute;
  FindStartItem(menu);
  menu.escaped = false;
  Highlight(*menu.current, menu.current->highlight);
  for (;;) {
    const int ch = platform::ReadKey();
    if (ch == 0) {
      // Read for every extended key, so that the second code of an unused one is not taken for an
      // ordinary key.
      const int code = platform::ReadKey();
      if (code == platform::key::kUp || code == platform::key::kDown) {
        Highlight(*menu.current, menu.current->normal);
        // The ring makes Up on the first item go to the last, and Down the other way round.
        menu.current = code == platform::key::kUp ? menu.current->prev : menu.current->next;
        Highlight(*menu.current, menu.current->highlight);
      }
    } else if (ch == platform::key::kEnter) {
      menu.chosen = menu.current->number;
      break;
    } else if (ch == platform::key::kEsc) {
      // chosen keeps its earlier value on Esc, so callers have to look at escaped as well.
      menu.escaped = true;
      break;
    }
  }
}

void MenuDone(Menu& menu) {
  if (menu.current == nullptr) return;
  MenuItem* first = FirstItem(menu.current);
  // Cuts the ring open in front of the first item, so that the loop below meets a null and ends.
  first->prev->next = nullptr;
  for (MenuItem* item = first; item != nullptr;) {
    MenuItem* next = item->next;
    delete item;
    item = next;
  }
  menu.current = nullptr;
}

bool AskYesNo(std::string_view question) {
  bool result = true;
  SaveScreen(OffScreen);
  const WindowGuard window;
  // The coordinates below count from the corner of the whole screen, whatever window the caller
  // had.
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  constexpr BoxLook kQuestionLook{.frame = color::kLightRed, .fill = color::kRed, .margin = true};
  DrawBox({.left = 20, .top = 5, .right = 60, .bottom = 10, .look = kQuestionLook});

  Menu menu;
  MenuInit(menu);
  constexpr std::uint8_t kBar = color::Attribute(color::kWhite, color::kBlue);
  constexpr std::uint8_t kItem = color::Attribute(color::kWhite, color::kRed);
  MenuAddItem({21, 8, 59, kBar, kItem}, kAutoNumber, menu);
  MenuAddItem({21, 9, 59, kBar, kItem}, kAutoNumber, menu);

  platform::TextBackground(color::kRed);
  platform::TextColor(color::kYellow);
  const int length = static_cast<int>(question.size());
  // Centres the question in 38 cells and rounds down on both sides of 0: length 10 gives 14,
  // length 41 gives -2.
  const int offset = (38 - length) >= 0 ? (38 - length) / 2 : -((length - 38 + 1) / 2);
  // A question too long for the box still starts on the screen.
  WriteAt(std::max(1, 20 + offset), 6, question);
  platform::TextColor(color::kWhite);
  WriteAt(37, 8, "Yes");
  WriteAt(37, 9, "No");
  platform::TextColor(color::kBlack);
  WriteAt(21, 7, glyph::Text(39, glyph::kHorizontal));

  MenuRun(menu);
  // Esc must be tested too: chosen is still 1, the number of Yes, when no item was taken.
  if (menu.chosen == 2 || menu.escaped) result = false;
  MenuDone(menu);
  RestoreScreen(OffScreen);
  return result;
}

}  // namespace kit
