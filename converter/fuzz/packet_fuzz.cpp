// Any byte stream as USERS.TVO: the header check and the packet reader must
// end in a verdict or a run-time error, never in a crash, and the reader must
// read what the bytes hold.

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

// The packets of the stream taken apart byte by byte, the way the format
// reads, each as the reader's loop below records it; "error" where the bytes
// end inside a packet.
std::vector<std::string> PlainPackets(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> packets;
  std::size_t at = 0;
  const auto has = [&](std::size_t n) { return size - at >= n; };
  while (at < size) {
    const std::size_t count = data[at++];
    std::string first;
    bool whole = true;
    for (std::size_t i = 0; i < count && whole; ++i) {
      whole = has(1) && has(1 + std::size_t{data[at]});
      if (!whole) break;
      if (i == 0) first.assign(data + at + 1, data + at + 1 + data[at]);
      at += 1 + std::size_t{data[at]};
    }
    if (!whole || !has(formats::kFixedPartSize)) {
      packets.push_back("error");
      break;
    }
    packets.push_back(std::to_string(count) + first +
                      std::string(data + at, data + at + formats::kFixedPartSize));
    at += formats::kFixedPartSize;
  }
  return packets;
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
  // The block reader must read what the bytes say, packet by packet, and
  // end where they end, with an error when the last packet is cut.
  std::vector<std::string> plain = PlainPackets(data, size), blocks;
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
  if (plain != blocks) __builtin_trap();
  file.Close();
  return 0;
}
