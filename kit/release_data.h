#pragma once
// What the build generates from the release's values (kit/CMakeLists.txt):
// the BuildInfo block and the product tag, both only in scrambled form.

#include <cstddef>
#include <cstdint>

#include "kit/keys.h"

namespace kit::release {

extern const BuildInfoBlock kBuildInfo;
extern const std::uint8_t kScrambledProductTag[];
extern const std::size_t kScrambledProductTagLength;

}  // namespace kit::release
