#pragma once
// Menus: rows the caller has written, one of them highlighted, moved with Up
// and Down around a ring, taken with Enter, left with Esc.

#include <cstdint>
#include <memory>
#include <string_view>

namespace kit {

struct MenuItemDescription {
  std::uint8_t left = 0, row = 0, right = 0, highlight = 0, normal = 0;
};

struct MenuItem {
  MenuItem* next = nullptr;
  MenuItem* prev = nullptr;
  std::uint8_t left = 0, row = 0, right = 0, highlight = 0, normal = 0;
  std::uint8_t number = 0;
};

// The items are owned by the menu (MenuDone, or the destructor, frees them).
struct Menu {
  MenuItem* current = nullptr;
  std::uint8_t chosen = 1;
  bool escaped = false;
  Menu() = default;
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;
};

// Number argument that asks for automatic numbering.
inline constexpr int kAutoNumber = 30;

void MenuInit(Menu& menu);
void MenuAddItem(const MenuItemDescription& description, int number, Menu& menu);
void MenuRun(Menu& menu);
void MenuDone(Menu& menu);

bool AskYesNo(std::string_view question);

}  // namespace kit
