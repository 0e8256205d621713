// Any byte stream as USERS.TVO: the header check and the packet readers must
// end in a verdict or a run-time error, never in a crash, and the block
// reader must read what ReadPacket reads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formats/compiled_file.h"
#include "kit/keys.h"
#include "platform/io_error.h"
#include "platform/record_file.h"

namespace {

// One file for the whole process, removed when it ends.
struct TempStream {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("pbtavo-fuzz-" + std::to_string(std::random_device{}()) + ".TVO"))
                         .string();
  ~TempStream() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::string& StreamFile() {
  static const TempStream stream;
  return stream.path;
}

void WriteStream(const std::uint8_t* data, std::size_t size) {
  std::ofstream out(StreamFile(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool started = (kit::KitInit(), true);
  (void)started;
  WriteStream(data, size);
  platform::RecordFile file;
  file.Assign(StreamFile());
  if (!file.Reset(1)) return 0;
  static const kit::BuildTexts build = kit::UnpackBuildInfo(kit::BuildInfo());
  try {
    formats::CheckCompiledHeader(file, kit::ProductTag, build.buildDate);
  } catch (const platform::IoError&) {
  }
  // ReadPacket and the block reader must agree packet by packet, and end at
  // the same place, with or without an error.
  std::vector<std::string> direct, blocks;
  try {
    file.Seek(0);
    std::uint8_t fixed[formats::kFixedPartSize];
    while (!file.Eof()) {
      formats::Packet packet = formats::ReadPacket(file, sizeof fixed, fixed);
      std::string first = formats::PacketText(packet, 1);
      if (first.size() > 255 || packet.TotalSize() > 1 + 11 + 255 * 256) __builtin_trap();
      (void)kit::UnscrambleText(first);
      direct.push_back(std::to_string(packet.TextCount()) + first +
                       std::string(std::begin(fixed), std::end(fixed)));
    }
  } catch (const platform::IoError&) {
    direct.push_back("error");
  }
  try {
    file.Seek(0);
    formats::PacketReader reader(file);
    std::uint8_t fixed[formats::kFixedPartSize];
    while (!reader.Eof()) {
      reader.Next(sizeof fixed, fixed);
      blocks.push_back(std::to_string(reader.TextCount()) + std::string(reader.Text(1)) +
                       std::string(std::begin(fixed), std::end(fixed)));
    }
  } catch (const platform::IoError&) {
    blocks.push_back("error");
  }
  if (direct != blocks) __builtin_trap();
  file.Close();
  return 0;
}
