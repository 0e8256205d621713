#include "formats/converter_settings.h"

#include <algorithm>
#include <span>
#include <vector>

#include "kit/keys.h"
#include "platform/paths.h"

namespace formats {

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

namespace {

// "~PBTAVO.CFG" beside the file: the replacement is written there first.
std::string TempNameBeside(const std::string& dosName) {
  const std::size_t cut = dosName.find_last_of("\\/:");
  const std::size_t at = cut == std::string::npos ? 0 : cut + 1;
  return dosName.substr(0, at) + "~" + dosName.substr(at);
}

// Writes `record` followed by `rest` (bytes of the old file behind its first
// record) as the whole new file, complete on the disk before it takes the
// place of the old one: an interruption leaves either file, never a mixture
// or a short file.
void ReplaceSettingsFile(const std::string& dosName, const ConverterSettings& record,
                         platform::RecordFile* rest) {
  // The temporary file goes again when anything fails before the rename.
  platform::FileReplacement replacement(TempNameBeside(dosName), dosName, 1);
  platform::RecordFile& temp = replacement.File();
  temp.WriteBlock(record.bytes);
  if (rest != nullptr) {
    std::vector<std::uint8_t> block(64 * 1024);
    std::int64_t left = rest->FileSize() - std::int64_t(kConverterSettingsSize);
    rest->Seek(std::int64_t(kConverterSettingsSize));
    while (left > 0) {
      const std::size_t n = std::size_t(std::min<std::int64_t>(left, std::int64_t(block.size())));
      rest->ReadBlock(std::span<std::uint8_t>(block).first(n));
      temp.WriteBlock(std::span<const std::uint8_t>(block).first(n));
      left -= std::int64_t(n);
    }
    rest->Close();
  }
  replacement.Commit();
}

}  // namespace

ConverterSettings LoadOrCreateSettings(platform::RecordFile& file, const std::string& dosName) {
  file.Assign(dosName);
  // Only a free name is created: whatever else is there and cannot be opened
  // (a read-only file, a directory, a FIFO, a dangling link) is reported
  // rather than replaced.
  if (!file.Reset(kConverterSettingsSize)) {
    if (platform::GetEntryKind(dosName) != platform::EntryKind::kNone) {
      throw platform::IoError(platform::kAccessDenied, dosName);
    }
    ReplaceSettingsFile(dosName, NewConverterSettings(), nullptr);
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
  // Records behind the first are carried into the new file as they are.
  const std::string name = file.Name();
  file.Close();
  platform::RecordFile old;
  old.Assign(name);
  if (!old.Reset(1, platform::FileAccess::kReadOnly)) {
    throw platform::IoError(
        platform::FileExists(name) ? platform::kAccessDenied : platform::kFileNotFound, name);
  }
  ReplaceSettingsFile(name, settings, &old);
}

}  // namespace formats
