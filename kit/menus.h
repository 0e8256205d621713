#pragma once
// Menus: rows the caller has written, one of them highlighted, moved with Up
// and Down around a ring, taken with Enter, left with Esc.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kit/screen.h"

namespace kit {

struct MenuItemDescription {
  std::uint8_t left = 0, row = 0, right = 0, highlight = 0, normal = 0;
};

// The bar on `row` across the columns of `across` (a box's inner area, for
// the menus that fill their box), in window-relative terms like every item.
constexpr MenuItemDescription MenuBar(const Box& across, int row, std::uint8_t highlight,
                                      std::uint8_t normal) {
  return {.left = static_cast<std::uint8_t>(across.left),
          .row = static_cast<std::uint8_t>(row),
          .right = static_cast<std::uint8_t>(across.right),
          .highlight = highlight,
          .normal = normal};
}

struct MenuItem {
  std::uint8_t left = 0, row = 0, right = 0, highlight = 0, normal = 0;
  std::uint8_t number = 0;
};

// The items in the order Down meets them; Down on the last goes to the first
// and Up on the first to the last, so the vector is read as a ring.
struct Menu {
  std::vector<MenuItem> items;
  std::size_t current = 0;  // into items, while there are any
  std::uint8_t chosen = 1;
  bool escaped = false;
};

// Number argument that asks for automatic numbering.
inline constexpr int kAutoNumber = 30;

void MenuInit(Menu& menu);
void MenuAddItem(const MenuItemDescription& description, int number, Menu& menu);
void MenuRun(Menu& menu);
void MenuDone(Menu& menu);

bool AskYesNo(std::string_view question);

}  // namespace kit
