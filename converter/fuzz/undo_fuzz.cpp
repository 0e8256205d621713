// Any bytes as PBTAVO.UND: the reading ends in a verdict and never crashes,
// and what it accepts can be told in the undo's own words.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "converter/undo_file.h"
#include "kit/text_dates.h"
#include "platform/io_error.h"

namespace {

struct UndoFile {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("tavo-undo-fuzz-" + std::to_string(std::random_device{}()));
  ~UndoFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const UndoFile file;
  {
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  converter::UndoRecord record;
  try {
    // As the next pass reads a PBTAVO.UNT a cut run left.
    bool complete = false;
    converter::UndoRecord begun;
    (void)converter::ReadBegunUndo(file.path.string(), begun, complete);
    if (!converter::ReadUndoFile(file.path.string(), record)) return 0;
  } catch (const platform::IoError&) {
    return 0;
  }
  (void)converter::UsersRemoved(record);
  (void)converter::UsersRestored(record);
  (void)kit::DisplayMoment(record.ranAt);
  return 0;
}
