/*
 * Reads and writes the numbers, texts and single bits of a fixed 135-byte settings record, and
 * moves that record between memory and its file. The accessors keep no decoded copy: they work
 * directly on offsets in the byte array, so the array can go to disk as it stands.
 * LoadOrCreateSettings comes first and leaves the file open; SaveSettings takes that same file
 * object, asks it for its name, closes it and builds the replacement. Flags, ExFlags and
 * attributes each number their bits in a different way.
 */
#include "settings-editor/converter_settings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kit/keys.h"
#include "platform/bytes.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace settings {

using platform::GetI16;
using platform::GetI32;
using platform::GetLengthText;
using platform::GetU16;
using platform::GetU32;
using platform::GetU8;
using platform::PutI16;
using platform::PutI32;
using platform::PutLengthText;
using platform::PutU16;
using platform::PutU32;
using platform::PutU8;

using S = ConverterSettings;

std::int32_t S::Pending() const {
  return GetI32(bytes, kPendingOffset);
}
void S::SetPending(std::int32_t v) {
  PutI32(bytes, kPendingOffset, v);
}
std::int32_t S::ReservedNumber() const {
  return GetI32(bytes, kReservedNumberOffset);
}
void S::SetReservedNumber(std::int32_t v) {
  PutI32(bytes, kReservedNumberOffset, v);
}
// The field takes offsets 8 to 47, one byte more than the 39 characters of kPathMax, and the
// database path starts right behind it at 48. A larger kPathMax would need all later offsets
// moved.
std::string S::LogPath() const {
  return GetLengthText(bytes, kLogPathOffset, kPathMax);
}
void S::SetLogPath(std::string_view path) {
  PutLengthText(bytes, kLogPathOffset, kPathMax, path);
}
std::string S::DatabasePath() const {
  return GetLengthText(bytes, kDatabasePathOffset, kPathMax);
}
void S::SetDatabasePath(std::string_view path) {
  PutLengthText(bytes, kDatabasePathOffset, kPathMax, path);
}
std::int16_t S::LogLevel() const {
  return GetI16(bytes, kLogLevelOffset);
}
void S::SetLogLevel(std::int16_t v) {
  PutI16(bytes, kLogLevelOffset, v);
}

std::array<std::uint8_t, 4> S::FlagBytes() const {
  std::array<std::uint8_t, 4> b{};
  std::copy_n(bytes.begin() + kFlagsOffset, 4, b.begin());
  return b;
}
void S::SetFlagBytes(const std::array<std::uint8_t, 4>& b) {
  std::copy(b.begin(), b.end(), bytes.begin() + kFlagsOffset);
}

namespace {

// Outside 0 to 31 the flag getters give false and the setters change nothing. The test has to come
// before offset and mask are computed: a negative shift count is undefined, and a wrong k would
// reach a neighbouring field.
bool ValidFlag(int k) {
  return k >= 0 && k < 32;
}

// Flag 0 lies in the last of the four bytes. Flag 10 gives 90 + 3 - 1 = 92, and the callers then
// take bit 10 % 8 = 2 of that byte.
std::size_t FlagByteOffset(int k) {
  return ConverterSettings::kFlagsOffset + 3 - k / 8;
}

// Flag 0 is 0x80000000, flag 10 is bit 21 (0x00200000) and flag 31 is bit 0.
std::uint32_t ExFlagMask(int k) {
  return 1u << (31 - k);
}

// Returns the changed value and stores nothing itself. It serves the single bytes of Flags and the
// attributes as well as the 32-bit ExFlags.
std::uint32_t WithBit(std::uint32_t value, std::uint32_t mask, bool on) {
  return on ? (value | mask) : (value & ~mask);
}

}  // namespace

bool S::Flag(int k) const {
  if (!ValidFlag(k)) return false;
  return (bytes[FlagByteOffset(k)] >> (k % 8)) & 1;
}
void S::SetFlag(int k, bool on) {
  if (!ValidFlag(k)) return;
  std::uint8_t& b = bytes[FlagByteOffset(k)];
  // The byte is widened to 32 bits for WithBit; the mask is at most 0x80, so narrowing the result
  // loses nothing.
  b = std::uint8_t(WithBit(b, 1u << (k % 8), on));
}

std::uint32_t S::ExFlagsOn() const {
  return GetU32(bytes, kExFlagsOnOffset);
}
void S::SetExFlagsOn(std::uint32_t v) {
  PutU32(bytes, kExFlagsOnOffset, v);
}
std::uint32_t S::ExFlagsOff() const {
  return GetU32(bytes, kExFlagsOffOffset);
}
void S::SetExFlagsOff(std::uint32_t v) {
  PutU32(bytes, kExFlagsOffOffset, v);
}
bool S::ExFlagOn(int k) const {
  return ValidFlag(k) && (ExFlagsOn() & ExFlagMask(k));
}
void S::SetExFlagOn(int k, bool on) {
  // The whole 32-bit number is read, changed in one bit and written back, so the other 31 flags
  // keep their state.
  if (ValidFlag(k)) SetExFlagsOn(WithBit(ExFlagsOn(), ExFlagMask(k), on));
}
bool S::ExFlagOff(int k) const {
  return ValidFlag(k) && (ExFlagsOff() & ExFlagMask(k));
}
void S::SetExFlagOff(int k, bool on) {
  if (ValidFlag(k)) SetExFlagsOff(WithBit(ExFlagsOff(), ExFlagMask(k), on));
}

std::uint16_t S::ScreenLength() const {
  return GetU16(bytes, kScreenLengthOffset);
}
void S::SetScreenLength(std::uint16_t v) {
  PutU16(bytes, kScreenLengthOffset, v);
}
std::uint16_t S::BasicSecurity() const {
  return GetU16(bytes, kBasicSecurityOffset);
}
void S::SetBasicSecurity(std::uint16_t v) {
  PutU16(bytes, kBasicSecurityOffset, v);
}
std::uint16_t S::Group() const {
  return GetU16(bytes, kGroupOffset);
}
void S::SetGroup(std::uint16_t v) {
  PutU16(bytes, kGroupOffset, v);
}

std::uint8_t S::Attributes1() const {
  return GetU8(bytes, kAttributes1Offset);
}
void S::SetAttributes1(std::uint8_t v) {
  PutU8(bytes, kAttributes1Offset, v);
}
std::uint8_t S::Attributes2() const {
  return GetU8(bytes, kAttributes2Offset);
}
void S::SetAttributes2(std::uint8_t v) {
  PutU8(bytes, kAttributes2Offset, v);
}
std::uint8_t S::Attributes3() const {
  return GetU8(bytes, kAttributes3Offset);
}
void S::SetAttributes3(std::uint8_t v) {
  PutU8(bytes, kAttributes3Offset, v);
}

// Numbers start at 1, so n - 1 is split into byte and bit: attribute 10 gives 9 / 8 = 1 and 9 % 8
// = 1, which is bit 1 of the byte at offset 109. This holds only while the three attribute bytes
// lie next to each other.
bool S::Attribute(int n) const {
  if (n < 1 || n > 24) return false;
  return (bytes[kAttributes1Offset + (n - 1) / 8] >> ((n - 1) % 8)) & 1;
}
void S::SetAttribute(int n, bool on) {
  if (n < 1 || n > 24) return;
  std::uint8_t& b = bytes[kAttributes1Offset + (n - 1) / 8];
  b = std::uint8_t(WithBit(b, 1u << ((n - 1) % 8), on));
}

std::uint8_t S::DateFormat() const {
  return GetU8(bytes, kDateFormatOffset);
}
void S::SetDateFormat(std::uint8_t v) {
  PutU8(bytes, kDateFormatOffset, v);
}
std::uint8_t S::Language() const {
  return GetU8(bytes, kLanguageOffset);
}
void S::SetLanguage(std::uint8_t v) {
  PutU8(bytes, kLanguageOffset, v);
}
std::uint8_t S::Protocol() const {
  return GetU8(bytes, kProtocolOffset);
}
void S::SetProtocol(std::uint8_t v) {
  PutU8(bytes, kProtocolOffset, v);
}
std::int16_t S::SiteNumber() const {
  return GetI16(bytes, kSiteNumberOffset);
}
void S::SetSiteNumber(std::int16_t v) {
  PutI16(bytes, kSiteNumberOffset, v);
}
std::string S::ReservedText() const {
  return GetLengthText(bytes, kReservedTextOffset, kTagMax);
}
void S::SetReservedText(std::string_view text) {
  PutLengthText(bytes, kReservedTextOffset, kTagMax, text);
}
std::string S::NetworkTag() const {
  return GetLengthText(bytes, kNetworkTagOffset, kTagMax);
}
void S::SetNetworkTag(std::string_view scrambledTag) {
  PutLengthText(bytes, kNetworkTagOffset, kTagMax, scrambledTag);
}
// A nonzero byte of whatever value counts as true, while the setter writes just 1 or 0.
bool S::SiteNumberEditable() const {
  return GetU8(bytes, kSiteNumberEditableOffset) != 0;
}
void S::SetSiteNumberEditable(bool editable) {
  PutU8(bytes, kSiteNumberEditableOffset, editable ? 1 : 0);
}

// The byte array starts zeroed, so a setting not named here begins as 0, and the flags and
// attributes begin switched off.
ConverterSettings NewConverterSettings() {
  ConverterSettings s;
  s.SetSiteNumberEditable(true);
  s.SetProtocol('@');
  s.SetNetworkTag(kit::ProductTag);
  s.SetReservedText("");
  s.SetReservedNumber(0);
  return s;
}

ConverterSettings LoadOrCreateSettings(platform::RecordFile& file, const std::string& dosName) {
  file.Assign(dosName);
  // Only a free name is created: whatever else is there and cannot be opened
  // (a read-only file, a directory, a FIFO, a dangling link) is reported
  // rather than replaced.
  if (!file.Reset(kConverterSettingsSize)) {
    if (platform::GetEntryKind(dosName) != platform::EntryKind::kNone) {
      throw platform::IoError(platform::kAccessDenied, dosName);
    }
    file.Rewrite(kConverterSettingsSize);
    file.Write(NewConverterSettings().bytes);
    file.Close();
    // The new file is opened again with Reset, so the code below meets the same kind of open file
    // whether it was there before or has just been made.
    if (!file.Reset(kConverterSettingsSize)) {
      throw platform::IoError(platform::kAccessDenied, dosName);
    }
  }
  ConverterSettings s;
  file.Seek(0);
  file.Read(s.bytes);
  file.Seek(0);
  return s;
}

namespace {

// "~" before the file's own name, in its directory.
std::string TempNameBeside(const std::string& dosName) {
  // Both slashes and the drive colon end the directory part: C:\SITE\PBTAVO.CFG becomes
  // C:\SITE\~PBTAVO.CFG, and C:PBTAVO.CFG becomes C:~PBTAVO.CFG. A bare name has no separator and
  // gets the tilde in front.
  const std::size_t cut = dosName.find_last_of("/\\:");
  const std::size_t at = cut == std::string::npos ? 0 : cut + 1;
  return dosName.substr(0, at) + "~" + dosName.substr(at);
}

// The record size of 1 makes FileSize and Seek count in bytes. A file of 200 bytes gives the 65
// bytes from offset 135 on; one of 135 bytes or fewer gives an empty vector.
std::vector<std::uint8_t> BytesAfterTheSettings(const std::string& dosName) {
  platform::RecordFile old;
  old.Assign(dosName);
  std::vector<std::uint8_t> rest;
  if (!old.Reset(1, platform::FileAccess::kReadOnly)) return rest;
  const std::int64_t size = old.FileSize();
  if (size > std::int64_t(kConverterSettingsSize)) {
    rest.resize(std::size_t(size) - kConverterSettingsSize);
    old.Seek(kConverterSettingsSize);
    old.ReadBlock(rest);
  }
  old.Close();
  return rest;
}

}  // namespace

// The saved file takes the place of the old one whole: a link of its name is
// replaced rather than written through, and an interruption leaves the old or
// the new settings.
void SaveSettings(platform::RecordFile& file, const ConverterSettings& settings) {
  // The name is taken before the file is closed, and the tail is read before Commit puts the new
  // file under that name. On return the caller's file object is closed.
  const std::string name = file.Name();
  file.Close();
  const std::vector<std::uint8_t> rest = BytesAfterTheSettings(name);
  platform::FileReplacement replacement(TempNameBeside(name), name, 1);
  // The record goes first because it must fill bytes 0 to 134. An exception in either write skips
  // Commit.
  replacement.File().WriteBlock(settings.bytes);
  replacement.File().WriteBlock(rest);
  replacement.Commit();
}

}  // namespace settings
