// Any bytes from a terminal through the key decoder. Whatever arrives, the
// program must get a well-formed DOS key stream (a character 1..255, or 0 and
// an extended code 1..255) and the decoder must be idle after a pause.
//
// The first byte sets the scene: bit 0 a terminal without UTF-8, bit 1 a
// sequence taught from the terminal description (its length is the next
// byte, its bytes follow), bit 2 a pause wherever the input has a 0xFF byte.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/console.h"
#include "platform/console_keys.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckKeyStream(const std::deque<int>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 0) {
      Check(i + 1 < keys.size());
      ++i;
    }
    Check(keys[i] >= 1 && keys[i] <= 255);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t scene = data[0];
  std::size_t at = 1;
  platform::KeyDecoder decoder;
  decoder.SetEightBitInput((scene & 1) != 0);
  if ((scene & 2) != 0 && at < size) {
    const std::size_t length = data[at++];
    const std::size_t taken = length < size - at ? length : size - at;
    decoder.AddSequence(std::string_view(reinterpret_cast<const char*>(data + at), taken),
                        platform::key::kF9);
    at += taken;
  }
  const bool pauses = (scene & 4) != 0;
  std::deque<int> keys;
  for (; at < size; ++at) {
    if (pauses && data[at] == 0xFF) {
      decoder.Flush(keys);
      Check(!decoder.Pending());
      continue;
    }
    decoder.Feed(data[at], keys);
  }
  decoder.Flush(keys);
  Check(!decoder.Pending());
  CheckKeyStream(keys);
  return 0;
}
