#include "formats/converter_settings.h"

#include <algorithm>

#include "kit/keys.h"
#include "platform/paths.h"

namespace settings {

using S = ConverterSettings;

namespace {

bool ValidFlag(int k) {
  return k >= 0 && k < 32;
}

std::size_t FlagByteOffset(int k) {
  return ConverterSettings::kFlagsOffset + 3 - k / 8;
}

std::uint32_t ExFlagMask(int k) {
  return 1u << (31 - k);
}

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
  b = std::uint8_t(WithBit(b, 1u << (k % 8), on));
}

bool S::ExFlagOn(int k) const {
  return ValidFlag(k) && (ExFlagsOn() & ExFlagMask(k));
}
void S::SetExFlagOn(int k, bool on) {
  if (ValidFlag(k)) SetExFlagsOn(WithBit(ExFlagsOn(), ExFlagMask(k), on));
}
bool S::ExFlagOff(int k) const {
  return ValidFlag(k) && (ExFlagsOff() & ExFlagMask(k));
}
void S::SetExFlagOff(int k, bool on) {
  if (ValidFlag(k)) SetExFlagsOff(WithBit(ExFlagsOff(), ExFlagMask(k), on));
}

bool S::Attribute(int n) const {
  if (n < 1 || n > 24) return false;
  return (bytes[kAttributes1Offset + (n - 1) / 8] >> ((n - 1) % 8)) & 1;
}
void S::SetAttribute(int n, bool on) {
  if (n < 1 || n > 24) return;
  std::uint8_t& b = bytes[kAttributes1Offset + (n - 1) / 8];
  b = std::uint8_t(WithBit(b, 1u << ((n - 1) % 8), on));
}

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
  // Only a missing file is created: an existing one that cannot be opened
  // (read-only, a directory) is reported rather than truncated.
  if (!file.Reset(kConverterSettingsSize)) {
    if (platform::FileExists(dosName) || platform::DirectoryExists(dosName)) {
      throw platform::IoError(platform::kAccessDenied, dosName);
    }
    file.Rewrite(kConverterSettingsSize);
    file.Write(NewConverterSettings().bytes);
    file.Close();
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

void SaveSettings(platform::RecordFile& file, const ConverterSettings& settings) {
  file.Seek(0);
  file.Write(settings.bytes);
  file.Close();
}

}  // namespace settings
