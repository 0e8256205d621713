#pragma once
// PBTAVO.CFG: one 135-byte record with the settings of a site's converter.
// The editor creates and edits it; the converter only reads it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/record_file.h"

namespace settings {

inline constexpr std::size_t kConverterSettingsSize = 135;
inline constexpr const char* kSettingsFileName = "PBTAVO.CFG";

// Flag k (0..31) is named kFlagLetters[k].
inline constexpr std::string_view kFlagLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456";

// Attribute n (1..24) is kAttributeNames[n - 1]: bit (n - 1) mod 8 of
// Attributes1, 2 or 3.
inline constexpr std::array<std::string_view, 24> kAttributeNames = {
    "Deleted",
    "Clear screen",
    "More prompt",
    "ANSI",
    "No-kill",
    "Ignore Download",
    "Full screen msg editor",
    "Quiet mode",
    "Hot-keys",
    "AVT/0",
    "Full screen message viewer",
    "Hidden from userlist",
    "Page priority",
    "No echomail in mailbox scan",
    "Guest account",
    "Post bill enabled",
    "No IBM",
    "No TOPS",
    "Avatar +",
    "Atten",
    "No Rip",
    "Multi Login",
    "Free Chat",
    "Local Only",
};

inline constexpr std::array<std::string_view, 3> kDateFormatNames = {"MM/DD/YY", "YY/MM/DD",
                                                                     "DD/MM/YY"};
inline constexpr std::array<std::string_view, 4> kLogLevelNames = {"Friend", "Normal", "Suspicious",
                                                                   "Extensive"};

struct ConverterSettings {
  std::array<std::uint8_t, kConverterSettingsSize> bytes{};

  static constexpr std::size_t kPendingOffset = 0;
  static constexpr std::size_t kReservedNumberOffset = 4;
  static constexpr std::size_t kLogPathOffset = 8;        // text, 39
  static constexpr std::size_t kDatabasePathOffset = 48;  // text, 39
  static constexpr std::size_t kLogLevelOffset = 88;
  static constexpr std::size_t kFlagsOffset = 90;  // 4 bytes, see Flag()
  static constexpr std::size_t kExFlagsOnOffset = 94;
  static constexpr std::size_t kExFlagsOffOffset = 98;
  static constexpr std::size_t kScreenLengthOffset = 102;
  static constexpr std::size_t kBasicSecurityOffset = 104;
  static constexpr std::size_t kGroupOffset = 106;
  static constexpr std::size_t kAttributes1Offset = 108;
  static constexpr std::size_t kAttributes2Offset = 109;
  static constexpr std::size_t kAttributes3Offset = 110;
  static constexpr std::size_t kDateFormatOffset = 111;
  static constexpr std::size_t kLanguageOffset = 112;
  static constexpr std::size_t kProtocolOffset = 113;
  static constexpr std::size_t kSiteNumberOffset = 114;
  static constexpr std::size_t kReservedTextOffset = 116;  // text, 8
  static constexpr std::size_t kNetworkTagOffset = 125;    // text, 8
  static constexpr std::size_t kSiteNumberEditableOffset = 134;
  static constexpr std::size_t kPathMax = 39;
  static constexpr std::size_t kTagMax = 8;

  std::int32_t Pending() const;
  void SetPending(std::int32_t v);
  std::int32_t ReservedNumber() const;
  void SetReservedNumber(std::int32_t v);
  std::string LogPath() const;
  void SetLogPath(std::string_view path);
  std::string DatabasePath() const;
  void SetDatabasePath(std::string_view path);
  std::int16_t LogLevel() const;
  void SetLogLevel(std::int16_t v);

  // The four bytes at offsets 90..93 as they lie in the file.
  std::array<std::uint8_t, 4> FlagBytes() const;
  void SetFlagBytes(const std::array<std::uint8_t, 4>& b);
  // Flag k of Flags: bit (k mod 8) of the byte at offset 93 - (k div 8).
  bool Flag(int k) const;
  void SetFlag(int k, bool on);

  std::uint32_t ExFlagsOn() const;
  void SetExFlagsOn(std::uint32_t v);
  std::uint32_t ExFlagsOff() const;
  void SetExFlagsOff(std::uint32_t v);
  // Flag k of ExFlagsOn/ExFlagsOff: bit 31 - k.
  bool ExFlagOn(int k) const;
  void SetExFlagOn(int k, bool on);
  bool ExFlagOff(int k) const;
  void SetExFlagOff(int k, bool on);

  std::uint16_t ScreenLength() const;
  void SetScreenLength(std::uint16_t v);
  std::uint16_t BasicSecurity() const;
  void SetBasicSecurity(std::uint16_t v);
  std::uint16_t Group() const;
  void SetGroup(std::uint16_t v);

  std::uint8_t Attributes1() const;
  void SetAttributes1(std::uint8_t v);
  std::uint8_t Attributes2() const;
  void SetAttributes2(std::uint8_t v);
  std::uint8_t Attributes3() const;
  void SetAttributes3(std::uint8_t v);
  // Attribute n, 1..24 (kAttributeNames).
  bool Attribute(int n) const;
  void SetAttribute(int n, bool on);

  std::uint8_t DateFormat() const;
  void SetDateFormat(std::uint8_t v);
  std::uint8_t Language() const;
  void SetLanguage(std::uint8_t v);
  std::uint8_t Protocol() const;
  void SetProtocol(std::uint8_t v);
  std::int16_t SiteNumber() const;
  void SetSiteNumber(std::int16_t v);
  std::string ReservedText() const;
  void SetReservedText(std::string_view text);
  // Scrambled product tag.
  std::string NetworkTag() const;
  void SetNetworkTag(std::string_view scrambledTag);
  bool SiteNumberEditable() const;
  void SetSiteNumberEditable(bool editable);
};

// The values of a new PBTAVO.CFG; the network tag is the kit's ProductTag
// (KitInit must have run).
ConverterSettings NewConverterSettings();

// Opens `dosName` (the editor's PBTAVO.CFG in the current directory) for
// reading and writing; when nothing of that name exists, it is created with
// the new-file values first. Returns record 0 with the file left open at record 0
// for SaveSettings. A file shorter than one record throws IoError.
ConverterSettings LoadOrCreateSettings(platform::RecordFile& file,
                                       const std::string& dosName = kSettingsFileName);

// Closes the file and puts in its place a copy with the record as record 0
// (written as "~" + its name beside it first); the bytes after the first
// record, the file's mode and its owner are kept.
void SaveSettings(platform::RecordFile& file, const ConverterSettings& settings);

}  // namespace settings
