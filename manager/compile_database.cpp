#include "manager/compile_database.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "formats/compiled_file.h"
#include "kit/colors.h"
#include "kit/keys.h"
#include "kit/scrambler.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/user_database.h"
#include "platform/console.h"
#include "platform/record_file.h"

namespace manager {
namespace {

// Records read in blocks of this many, straight into one reused buffer; large
// blocks also mean large writes, which the file system takes more cheaply.
constexpr std::int64_t kRecordsPerBlock = 16384;
// Blocks between the helper that reads and packs and the writer: enough that
// neither waits for the other on every block.
constexpr std::size_t kRingBlocks = 3;

void WriteTextPacket(PacketWriter& writer, std::string_view text) {
  Packet packet = NewPacket();
  AddPacketText(text, packet);
  writer.Write(packet);
}

// UnpackBuildInfo gave the date in the display order of the moment; the file
// always carries "MM-DD-YYYY".
std::string CanonicalBuildDate() {
  return kit::SwapDateOrder(kit::UnscrambleText(Build.buildDate));
}

// A block of the next records of UserFile on its way to the compiled file as
// user packets: its key digits drawn, read, packed, written. The digits are
// drawn in record order and on the thread that draws every other, so the
// bytes are those of one packet written after the other.
struct PackBlock {
  std::vector<std::uint8_t> records =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kRecordsPerBlock) * kUserRecordSize);
  std::vector<std::uint8_t> keys = std::vector<std::uint8_t>(kRecordsPerBlock);
  std::vector<std::uint8_t> packed =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kRecordsPerBlock) * kMaxUserPacketSize);
  std::size_t count = 0;
  std::size_t packedSize = 0;
  // Block numbers (in file order): the one whose digits this holds, to be
  // read and packed next, and the one it holds packed. Only the threaded
  // compile uses them.
  std::atomic<std::int64_t> drawn{-1}, ready{-1};

  void DrawKeys(std::size_t recordCount) {
    count = recordCount;
    for (std::size_t i = 0; i < count; ++i) {
      keys[i] = static_cast<std::uint8_t>(kit::DrawScramblerKey());
    }
  }
  void ReadAndPack() {
    const auto bytes = std::span<std::uint8_t>(records).first(count * kUserRecordSize);
    UserFile.ReadBlock(bytes);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const auto record = std::span<const std::uint8_t>(bytes)
                              .subspan(i * kUserRecordSize)
                              .first<kUserRecordSize>();
      at += PutUserPacket(record, keys[i], std::span<std::uint8_t>(packed).subspan(at));
    }
    packedSize = at;
  }
  std::span<const std::uint8_t> Packed() const {
    return std::span<const std::uint8_t>(packed).first(packedSize);
  }
};

std::size_t RecordsOfBlock(std::int64_t count, std::int64_t n) {
  return static_cast<std::size_t>(std::min(kRecordsPerBlock, count - n * kRecordsPerBlock));
}

// Told to a waiting side that the other has given up.
constexpr std::int64_t kGivenUp = -2;

// Waits until `value` holds `wanted` or kGivenUp. (The wait itself spins a
// little before it sleeps; spinning longer only took cores from the other
// side.)
void AwaitBlock(const std::atomic<std::int64_t>& value, std::int64_t wanted) {
  for (;;) {
    const std::int64_t now = value.load(std::memory_order_acquire);
    if (now == wanted || now == kGivenUp) return;
    value.wait(now, std::memory_order_acquire);
  }
}

void Tell(std::atomic<std::int64_t>& value, std::int64_t n) {
  value.store(n, std::memory_order_release);
  value.notify_all();
}

// A helper thread reads and packs block after block of a small ring while
// this thread writes them out in order and draws the key digits of the
// blocks to come, so the packing runs beside the writes. The helper reads and
// packs on the same core, which keeps the records in its caches; only the
// packed bytes and the digits cross between the two. A failure on either
// side is thrown here, once both have stopped.
void WriteUserPacketsBeside(platform::RecordFile& file, std::int64_t count) {
  const std::int64_t blocks = (count + kRecordsPerBlock - 1) / kRecordsPerBlock;
  std::vector<PackBlock> ring(kRingBlocks);
  const auto slot = [&ring](std::int64_t n) -> PackBlock& {
    return ring[static_cast<std::size_t>(n % std::ssize(ring))];
  };
  for (std::int64_t n = 0; n < std::min<std::int64_t>(blocks, std::ssize(ring)); ++n) {
    slot(n).DrawKeys(RecordsOfBlock(count, n));
    slot(n).drawn = n;
  }
  std::exception_ptr helperFailure;
  std::thread helper([&] {
    std::int64_t n = 0;
    try {
      for (; n < blocks; ++n) {
        PackBlock& block = slot(n);
        AwaitBlock(block.drawn, n);
        if (block.drawn.load(std::memory_order_acquire) == kGivenUp) return;
        block.ReadAndPack();
        Tell(block.ready, n);
      }
    } catch (...) {
      helperFailure = std::current_exception();
      Tell(slot(n).ready, kGivenUp);
    }
  });
  try {
    for (std::int64_t n = 0; n < blocks; ++n) {
      PackBlock& block = slot(n);
      AwaitBlock(block.ready, n);
      if (block.ready.load(std::memory_order_acquire) == kGivenUp) break;
      file.WriteBlock(block.Packed());
      const std::int64_t next = n + std::ssize(ring);
      if (next < blocks) {
        block.DrawKeys(RecordsOfBlock(count, next));
        Tell(block.drawn, next);
      }
    }
  } catch (...) {
    for (PackBlock& block : ring) Tell(block.drawn, kGivenUp);
    helper.join();
    throw;
  }
  helper.join();
  if (helperFailure) std::rethrow_exception(helperFailure);
}

void WriteUserPackets(platform::RecordFile& file, std::int64_t count) {
  if (count > kRecordsPerBlock && std::thread::hardware_concurrency() > 1) {
    WriteUserPacketsBeside(file, count);
    return;
  }
  PackBlock block;
  for (std::int64_t n = 0; n * kRecordsPerBlock < count; ++n) {
    block.DrawKeys(RecordsOfBlock(count, n));
    block.ReadAndPack();
    file.WriteBlock(block.Packed());
  }
}

// Written beside the old file and swapped in when complete, so a failed
// compile never leaves a half file for the sites.
void WriteCompiledFile() {
  const std::int64_t count = UserCount();
  UserFile.Seek(0);
  platform::FileReplacement replacement(kCompiledTempName, kCompiledFileName, 1);
  PacketWriter writer(replacement.File());
  WriteTextPacket(writer, kit::ProductTag);
  WriteTextPacket(writer, kit::ScrambleText(CanonicalBuildDate()));
  WriteTextPacket(writer, kit::NumberText(static_cast<std::int32_t>(count)));
  writer.Flush();
  WriteUserPackets(replacement.File(), count);
  replacement.Commit();
}

void ShowBoxText(int x, std::string_view text, int foreground) {
  platform::TextBackground(kit::color::kRed);
  platform::TextColor(foreground);
  kit::WriteColorTextAt(x, 10, text);
}

}  // namespace

void CompileDatabase(bool interactive) {
  const kit::AttributeGuard attribute;
  if (interactive) {
    kit::CaptureScreen();
    constexpr kit::BoxLook kCompileLook{
        .frame = kit::color::kLightRed, .fill = kit::color::kRed, .margin = true, .shadow = true};
    kit::DrawBox({.left = 17, .top = 8, .right = 60, .bottom = 12, .look = kCompileLook});
    ShowBoxText(24, "Compiling File, Please Wait...", kit::color::kWhite + kit::color::kBlink);
    platform::PresentScreen();
  }
  if (UserCount() > 0) WriteCompiledFile();
  if (interactive) {
    ShowBoxText(23, "File Compiled, Press Any Key...", kit::color::kWhite);
    WaitForKey();
    kit::RestoreScreen(kit::OffScreen);
  }
}

}  // namespace manager
