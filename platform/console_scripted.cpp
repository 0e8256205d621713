// The console of the tests: keys from a queue, delays recorded, the screen
// read back from video memory.

#include <deque>

#include "platform/console_backend.h"
#include "platform/console_cp437.h"

namespace platform {

// Installed as the console's backend for the lifetime of the ScriptedConsole that owns it. Sleep
// returns at once, so a test never really waits.
struct ScriptedConsole::Impl final : detail::ConsoleBackend {
  std::deque<std::uint8_t> keys;
  std::vector<int> delays;
  int presents = 0;
  std::function<void(int)> delayObserver;
  std::function<void()> waitObserver;
  detail::ConsoleBackend* previous = nullptr;

  void Present() override { ++presents; }
  int ReadByte() override {
    // The observer gets one chance to queue more keys. If it adds none, the throw ends a read that
    // could otherwise never be answered.
    if (keys.empty() && waitObserver) waitObserver();
    if (keys.empty()) throw ScriptedKeysExhausted();
    const int b = keys.front();
    keys.pop_front();
    return b;
  }
  bool KeyWaiting() override { return !keys.empty(); }
  void Sleep(int ms) override {
    // The observer runs before the delay is recorded, so Delays() does not yet hold this one when
    // called from inside it.
    if (delayObserver) delayObserver(ms);
    delays.push_back(ms);
  }
  void End(int) override {}
};

ScriptedConsole::ScriptedConsole() : impl_(std::make_unique<Impl>()) {
  detail::ResetCrt();
  impl_->previous = detail::InstallBackend(impl_.get());
}

ScriptedConsole::~ScriptedConsole() {
  // Must happen while impl_ still exists. Nested consoles have to end in reverse order, or a
  // destroyed backend would be put back.
  detail::InstallBackend(impl_->previous);
}

void ScriptedConsole::Type(std::string_view text) {
  for (char c : text) impl_->keys.push_back(static_cast<std::uint8_t>(c));
}

void ScriptedConsole::Key(int ch) {
  // Only the low eight bits are kept: 256 would queue 0, the byte that announces an extended key.
  impl_->keys.push_back(static_cast<std::uint8_t>(ch));
}

void ScriptedConsole::Extended(int code) {
  impl_->keys.push_back(0);
  impl_->keys.push_back(static_cast<std::uint8_t>(code));
}

std::size_t ScriptedConsole::KeysLeft() const {
  return impl_->keys.size();
}

std::string ScriptedConsole::Row(int y) const {
  std::string row;
  if (y < 1 || y > kScreenRows) return row;
  const std::uint8_t* cells = VideoMemory() + (y - 1) * kScreenColumns * 2;
  for (int x = 0; x < kScreenColumns; ++x) row += static_cast<char>(cells[x * 2]);
  return row;
}

std::string ScriptedConsole::RowUtf8(int y) const {
  return cp437::ToUtf8(Row(y));
}

std::uint8_t ScriptedConsole::Char(int x, int y) const {
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return 0;
  // Two bytes a cell, character first: with 80 columns, x 3 and y 2 give (80 + 2) * 2 = 164, and
  // the attribute is at 165.
  return VideoMemory()[((y - 1) * kScreenColumns + (x - 1)) * 2];
}

std::uint8_t ScriptedConsole::Attr(int x, int y) const {
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return 0;
  return VideoMemory()[((y - 1) * kScreenColumns + (x - 1)) * 2 + 1];
}

std::string ScriptedConsole::Screen() const {
  std::string out;
  // Rows count from 0 here, but from 1 in Row, Char and Attr.
  for (int y = 0; y < kScreenRows; ++y) {
    out += detail::RowText(y);
    out += '\n';
  }
  return out;
}

// The reference is to the live list: later sleeps add to it, and it ends with the console.
const std::vector<int>& ScriptedConsole::Delays() const {
  return impl_->delays;
}
void ScriptedConsole::OnDelay(std::function<void(int)> observer) {
  impl_->delayObserver = std::move(observer);
}

void ScriptedConsole::OnKeysExhausted(std::function<void()> observer) {
  impl_->waitObserver = std::move(observer);
}

int ScriptedConsole::CursorStart() const {
  return detail::Crt().cursorStart;
}
int ScriptedConsole::CursorEnd() const {
  return detail::Crt().cursorEnd;
}
int ScriptedConsole::Presents() const {
  return impl_->presents;
}

}  // namespace platform
