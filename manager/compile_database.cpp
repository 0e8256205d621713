#include "manager/compile_database.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/compiled_file.h"
#include "kit/colors.h"
#include "kit/keys.h"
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

// Records read in blocks of this many, straight into one reused buffer.
constexpr std::int64_t kRecordsPerBlock = 4096;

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

void WriteUserPackets(PacketWriter& writer, std::int64_t count) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kRecordsPerBlock) * kUserRecordSize);
  UserRecord record;
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t records = std::min(kRecordsPerBlock, count - done);
    const auto bytes = std::span<std::uint8_t>(block).first(records * kUserRecordSize);
    UserFile.ReadBlock(bytes);
    for (std::size_t at = 0; at < bytes.size(); at += kUserRecordSize) {
      std::copy_n(bytes.begin() + at, kUserRecordSize, record.bytes().begin());
      writer.WriteUserPacket(record);
    }
    done += records;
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
  WriteUserPackets(writer, count);
  writer.Flush();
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
    kit::DrawBox(17, 8, 60, 12, kit::color::kLightRed, kit::color::kRed, 1, 1);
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
