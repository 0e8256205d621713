// Any bytes as PB's CONFIG.PRO: ReadProBoardConfig must take the user-file
// directory from its field (up to the first NUL, at most 60 characters) from
// a whole record, and report a short file as a run-time error, never crash.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "converter/proboard_config.h"
#include "platform/io_error.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// PB's directory for the whole process, removed when it ends.
struct ProBoardDirectory {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("tavo-config-fuzz-" + std::to_string(std::random_device{}()));
  ProBoardDirectory() {
    std::filesystem::create_directories(path);
    setenv("PB", path.c_str(), 1);
  }
  ~ProBoardDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// What the field holds, read the plain way.
std::string ExpectedPath(const std::uint8_t* data) {
  const std::uint8_t* field = data + converter::kUserFilesPathOffset;
  const std::uint8_t* end = std::find(field, field + converter::kUserFilesPathField, 0);
  std::string path(field, end);
  if (path.size() > converter::kUserFilesPathMax) path.resize(converter::kUserFilesPathMax);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ProBoardDirectory directory;
  {
    std::ofstream out(directory.path / "CONFIG.PRO", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string path = "unchanged";
  bool read = false;
  try {
    read = converter::ReadProBoardConfig(path);
  } catch (const platform::IoError&) {
    Check(size < converter::kProBoardConfigSize);
    Check(path == "unchanged");
    return 0;
  }
  Check(read);
  Check(size >= converter::kProBoardConfigSize);
  Check(path == ExpectedPath(data));
  return 0;
}
