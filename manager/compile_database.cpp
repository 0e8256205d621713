#include "manager/compile_database.h"

#include <cstdint>

#include "kit/keys.h"
#include "kit/screen.h"
#include "kit/text_dates.h"
#include "manager/compiled_file.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/user_database.h"
#include "platform/console.h"
#include "platform/record_file.h"

namespace manager {
namespace {

void WriteTextPacket(platform::RecordFile& file, std::string_view text) {
  Packet packet = NewPacket();
  AddPacketText(text, packet);
  WritePacket(file, std::move(packet));
}

// UnpackBuildInfo gave the date in the display order of the moment; the file
// always carries "MM-DD-YYYY".
std::string CanonicalBuildDate() {
  return kit::SwapDateOrder(kit::UnscrambleText(Build.buildDate));
}

void WriteUserPackets(platform::RecordFile& file, std::int64_t count) {
  UserRecord record;
  for (std::int64_t n = 0; n < count; ++n) {
    UserFile.Read(record.bytes());
    const FixedPart fixed = FixedPart::FromUserRecord(record);
    Packet packet = NewPacket(fixed.bytes());
    AddPacketText(kit::ScrambleText(record.Name()), packet);
    WritePacket(file, std::move(packet));
  }
}

// Written beside the old file and swapped in when complete, so a failed
// compile never leaves a half file for the sites.
void WriteCompiledFile() {
  const std::int64_t count = UserCount();
  UserFile.Seek(0);
  platform::RecordFile file;
  file.Assign(kCompiledTempName);
  file.Rewrite(1);
  WriteTextPacket(file, kit::ProductTag);
  WriteTextPacket(file, kit::ScrambleText(CanonicalBuildDate()));
  WriteTextPacket(file, kit::NumberText(static_cast<std::int32_t>(count)));
  WriteUserPackets(file, count);
  file.Sync();
  file.Close();
  platform::ReplaceFile(kCompiledTempName, kCompiledFileName);
}

void ShowBoxText(int x, std::string_view text, int foreground) {
  platform::TextBackground(4);
  platform::TextColor(foreground);
  kit::WriteColorTextAt(x, 10, text);
}

}  // namespace

void CompileDatabase(bool interactive) {
  const std::uint8_t attribute = platform::TextAttr();
  if (interactive) {
    kit::CaptureScreen();
    kit::DrawBox(17, 8, 60, 12, 12, 4, 1, 1);
    ShowBoxText(24, "Compiling File, Please Wait...", 31);
    platform::PresentScreen();
  }
  if (UserCount() > 0) WriteCompiledFile();
  if (interactive) {
    ShowBoxText(23, "File Compiled, Press Any Key...", 15);
    WaitForKey();
    kit::RestoreScreen(kit::OffScreen);
  }
  platform::SetTextAttr(attribute);
}

}  // namespace manager
