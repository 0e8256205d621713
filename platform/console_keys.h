#pragma once
// Turns the bytes a terminal sends into the DOS key stream (a character, or
// 0 followed by the extended code). The escape sequences of xterm, tmux and
// screen, rxvt and the Linux console are all known, whatever TERM says; the
// terminal description may add its own. Alt and a letter or digit arrives as
// Esc and the key, and is read as on DOS: 0 and the key's scan code.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class KeyDecoder {
 public:
  // Teaches a sequence from the terminal description; built-in meanings win.
  void AddSequence(std::string_view bytes, int extendedCode);
  // A terminal without UTF-8 sends its letters as single bytes of Latin-1.
  void SetEightBitInput(bool on) { eightBit_ = on; }
  // One byte from the terminal; complete keys are appended to `out`.
  void Feed(std::uint8_t byte, std::deque<int>& out);
  // True while the bytes so far may still grow into a longer sequence.
  bool Pending() const { return !pending_.empty() || discarding_; }
  // No more bytes came in time: a lone Esc is the Esc key.
  void Flush(std::deque<int>& out);

 private:
  enum class Match { kNone, kPartial, kDone };
  Match Resolve(std::deque<int>& out);
  Match ResolveEscape(std::deque<int>& out);
  Match ResolveUtf8(std::deque<int>& out);
  std::string pending_;
  std::map<std::string, int> taught_;
  bool eightBit_ = false;
  bool discarding_ = false;
};

// Feeds all bytes and flushes: the keys of one burst of input.
std::deque<int> DecodeKeys(std::string_view bytes, const KeyDecoder& decoder = KeyDecoder());

}  // namespace platform
