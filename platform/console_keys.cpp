#include "platform/console_keys.h"

#include <iterator>

#include "platform/console.h"
#include "platform/console_cp437.h"

namespace platform {
namespace {

constexpr char kEsc = 27;
constexpr std::size_t kLongestSequence = 32;

void PushExtended(std::deque<int>& out, int code) {
  out.push_back(0);
  out.push_back(code);
}

// The single bytes: DEL is Backspace on nearly every terminal, a line feed
// is the Enter of terminals that translate it; NUL has no meaning.
void PushByte(std::deque<int>& out, std::uint8_t b) {
  if (b == 0) return;
  if (b == 127) b = key::kBackspace;
  if (b == 10) b = key::kEnter;
  out.push_back(b);
}

// Codes of "ESC [ n ~" (xterm, rxvt, the Linux console and tmux agree).
int TildeCode(int n) {
  switch (n) {
    case 1:
    case 7:
      return key::kHome;
    case 2:
      return key::kIns;
    case 3:
      return key::kDel;
    case 4:
    case 8:
      return key::kEnd;
    case 5:
      return key::kPgUp;
    case 6:
      return key::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return key::kF1 + n - 11;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return key::kF6 + n - 17;
    case 23:
      return 133;  // F11
    case 24:
      return 134;  // F12
  }
  return -1;
}

// The letter that ends "ESC [ ... x" or "ESC O x" for cursor and function keys.
int LetterCode(char c) {
  switch (c) {
    case 'A':
    case 'a':
      return key::kUp;
    case 'B':
    case 'b':
      return key::kDown;
    case 'C':
    case 'c':
      return key::kRight;
    case 'D':
    case 'd':
      return key::kLeft;
    case 'H':
      return key::kHome;
    case 'F':
      return key::kEnd;
    case 'P':
      return key::kF1;
    case 'Q':
      return key::kF2;
    case 'R':
      return key::kF3;
    case 'S':
      return key::kF4;
    case 'Z':
      return 15;  // Shift-Tab
  }
  return -1;
}

// The keypad in application mode ("ESC O p" .. "ESC O y" and friends) types
// what its keys show.
int KeypadCharacter(char c) {
  if (c >= 'p' && c <= 'y') return '0' + (c - 'p');
  switch (c) {
    case 'M':
      return key::kEnter;
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
  }
  return -1;
}

bool IsParameterByte(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediateByte(char c) {
  return c >= 0x20 && c <= 0x2F;
}
// rxvt ends its shifted and controlled keys with $, ^ and @ instead of ~.
bool IsRxvtEnd(char c) {
  return c == '$' || c == '^' || c == '@';
}

// A number beyond every key's is no key at all; -1 then, so that it can never
// wrap around into a key's number.
int FirstParameter(std::string_view params) {
  constexpr int kLargestParameter = 9999;
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    if (n > kLargestParameter) return -1;
    n = n * 10 + (c - '0');
  }
  return n > kLargestParameter ? -1 : n;
}

// Alt and a letter or digit gave the DOS programs 0 and the scan code of the
// key, numbered along the rows of the keyboard; Shift made no difference.
int AltCode(char c) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890"};
  constexpr int kFirstCodes[] = {16, 30, 44, 120};
  const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  for (std::size_t row = 0; row < std::size(kRows); ++row) {
    const std::size_t at = kRows[row].find(lower);
    if (at != std::string_view::npos) return kFirstCodes[row] + static_cast<int>(at);
  }
  return -1;
}

// A complete control sequence "ESC [ params final": its extended code, or -1
// for sequences that are no key of ours (they are swallowed).
int CsiCode(std::string_view params, char final) {
  if (final == '~' || IsRxvtEnd(final)) return TildeCode(FirstParameter(params));
  return LetterCode(final);
}

}  // namespace

void KeyDecoder::AddSequence(std::string_view bytes, int extendedCode) {
  if (bytes.size() < 2 || bytes[0] != kEsc) return;
  std::deque<int> probe;
  KeyDecoder plain;
  for (char c : bytes) plain.Feed(static_cast<std::uint8_t>(c), probe);
  const bool known = plain.pending_.empty() && probe.size() == 2 && probe[0] == 0;
  if (!known) taught_.emplace(std::string(bytes), extendedCode);
}

void KeyDecoder::Feed(std::uint8_t byte, std::deque<int>& out) {
  if (discarding_) {
    // The rest of a sequence too long for any key, up to its final byte.
    if (byte >= 0x20 && byte <= 0x3F) return;
    discarding_ = false;
    if (byte >= 0x40 && byte <= 0x7E) return;
  }
  pending_ += static_cast<char>(byte);
  while (!pending_.empty()) {
    const std::size_t before = pending_.size();
    if (Resolve(out) == Match::kPartial) return;
    if (pending_.size() == before) pending_.clear();
  }
}

void KeyDecoder::Flush(std::deque<int>& out) {
  discarding_ = false;
  if (pending_.empty()) return;
  if (pending_[0] == kEsc) {
    // Esc followed by the start of a sequence that never finished: Alt-O,
    // or the Esc key and, for Alt-[, the bracket.
    const std::string rest = pending_.substr(1);
    pending_.clear();
    if (rest.size() == 1 && AltCode(rest[0]) >= 0) {
      PushExtended(out, AltCode(rest[0]));
      return;
    }
    out.push_back(key::kEsc);
    if (rest.size() == 1) PushByte(out, static_cast<std::uint8_t>(rest[0]));
    return;
  }
  pending_.clear();  // half a UTF-8 letter
}

KeyDecoder::Match KeyDecoder::Resolve(std::deque<int>& out) {
  const auto first = static_cast<std::uint8_t>(pending_[0]);
  if (first == kEsc) return ResolveEscape(out);
  if (first >= 0x80 && !eightBit_) return ResolveUtf8(out);
  if (first >= 0x80) {
    const int byte = cp437::FromUnicode(first);
    if (byte > 0) out.push_back(byte);
    pending_.erase(0, 1);
    return Match::kDone;
  }
  PushByte(out, first);
  pending_.erase(0, 1);
  return Match::kDone;
}

KeyDecoder::Match KeyDecoder::ResolveEscape(std::deque<int>& out) {
  const std::string& p = pending_;
  for (const auto& [sequence, code] : taught_) {
    if (sequence == p) {
      PushExtended(out, code);
      pending_.clear();
      return Match::kDone;
    }
  }
  bool taughtPrefix = false;
  for (const auto& entry : taught_) {
    if (entry.first.size() > p.size() && entry.first.compare(0, p.size(), p) == 0) {
      taughtPrefix = true;
    }
  }
  if (p.size() == 1) return Match::kPartial;
  if (p.size() > kLongestSequence) {
    // Its remaining bytes must not arrive as typed keys.
    discarding_ = IsParameterByte(p.back()) || IsIntermediateByte(p.back());
    pending_.clear();
    return Match::kDone;
  }
  const char second = p[1];
  if (second == 'O') {
    if (p.size() == 2) return Match::kPartial;
    // Some terminals put a modifier between O and the letter.
    if (IsParameterByte(p.back())) return Match::kPartial;
    const char c = p.back();
    const int code = LetterCode(c);
    if (code >= 0) {
      PushExtended(out, code);
    } else if (KeypadCharacter(c) >= 0) {
      out.push_back(KeypadCharacter(c));
    }
    pending_.clear();
    return Match::kDone;
  }
  if (second == '[') {
    if (p.size() == 2) return Match::kPartial;
    if (p[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
      if (p.size() == 3) return Match::kPartial;
      if (p[3] >= 'A' && p[3] <= 'E') PushExtended(out, key::kF1 + (p[3] - 'A'));
      pending_.clear();
      return Match::kDone;
    }
    const char last = p.back();
    if (IsParameterByte(last) || IsIntermediateByte(last)) {
      if (!IsRxvtEnd(last) || p.size() == 3) return Match::kPartial;
    }
    const std::string_view params = std::string_view(p).substr(2, p.size() - 3);
    const int code = CsiCode(params, last);
    if (code >= 0) PushExtended(out, code);
    pending_.clear();
    return Match::kDone;
  }
  if (taughtPrefix) return Match::kPartial;
  if (AltCode(second) >= 0) {
    PushExtended(out, AltCode(second));
    pending_.clear();
    return Match::kDone;
  }
  // Esc and then some other key: a quick typist.
  out.push_back(key::kEsc);
  pending_.erase(0, 1);
  return Match::kDone;
}

KeyDecoder::Match KeyDecoder::ResolveUtf8(std::deque<int>& out) {
  const auto lead = static_cast<std::uint8_t>(pending_[0]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0) {
    pending_.erase(0, 1);
    return Match::kDone;
  }
  for (std::size_t i = 1; i < pending_.size(); ++i) {
    if ((static_cast<std::uint8_t>(pending_[i]) & 0xC0) != 0x80) {
      pending_.erase(0, i);  // a broken letter: start again at the stray byte
      return Match::kDone;
    }
  }
  if (pending_.size() < length) return Match::kPartial;
  char32_t letter = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    letter = (letter << 6) | (static_cast<std::uint8_t>(pending_[i]) & 0x3F);
  }
  pending_.erase(0, length);
  // Letters without a place in code page 437 cannot be stored; they are dropped.
  const int byte = letter < 0x80 ? static_cast<int>(letter) : cp437::FromUnicode(letter);
  if (byte > 0) out.push_back(byte);
  return Match::kDone;
}

std::deque<int> DecodeKeys(std::string_view bytes, const KeyDecoder& decoder) {
  KeyDecoder d = decoder;
  std::deque<int> out;
  for (char c : bytes) d.Feed(static_cast<std::uint8_t>(c), out);
  d.Flush(out);
  return out;
}

}  // namespace platform
