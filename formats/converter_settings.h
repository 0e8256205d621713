#pragma once
// PBTAVO.CFG: one 135-byte record with the settings of a site's converter.
// The editor creates and edits it; the converter only reads it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/record_field.h"
#include "platform/record_file.h"

namespace formats {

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

  FORMATS_FIELD(Pending, formats::I32, kPendingOffset)
  FORMATS_FIELD(ReservedNumber, formats::I32, kReservedNumberOffset)
  FORMATS_FIELD(LogPath, formats::LengthText<kPathMax>, kLogPathOffset)
  FORMATS_FIELD(DatabasePath, formats::LengthText<kPathMax>, kDatabasePathOffset)
  FORMATS_FIELD(LogLevel, formats::I16, kLogLevelOffset)

  // The four bytes at offsets 90..93 as they lie in the file.
  FORMATS_FIELD(FlagBytes, formats::ByteArray<4>, kFlagsOffset)
  // Flag k of Flags: bit (k mod 8) of the byte at offset 93 - (k div 8).
  bool Flag(int k) const;
  void SetFlag(int k, bool on);

  FORMATS_FIELD(ExFlagsOn, formats::U32, kExFlagsOnOffset)
  FORMATS_FIELD(ExFlagsOff, formats::U32, kExFlagsOffOffset)
  // Flag k of ExFlagsOn/ExFlagsOff: bit 31 - k.
  bool ExFlagOn(int k) const;
  void SetExFlagOn(int k, bool on);
  bool ExFlagOff(int k) const;
  void SetExFlagOff(int k, bool on);

  FORMATS_FIELD(ScreenLength, formats::U16, kScreenLengthOffset)
  FORMATS_FIELD(BasicSecurity, formats::U16, kBasicSecurityOffset)
  FORMATS_FIELD(Group, formats::U16, kGroupOffset)

  FORMATS_FIELD(Attributes1, formats::U8, kAttributes1Offset)
  FORMATS_FIELD(Attributes2, formats::U8, kAttributes2Offset)
  FORMATS_FIELD(Attributes3, formats::U8, kAttributes3Offset)
  // Attribute n, 1..24 (kAttributeNames).
  bool Attribute(int n) const;
  void SetAttribute(int n, bool on);

  FORMATS_FIELD(DateFormat, formats::U8, kDateFormatOffset)
  FORMATS_FIELD(Language, formats::U8, kLanguageOffset)
  FORMATS_FIELD(Protocol, formats::U8, kProtocolOffset)
  FORMATS_FIELD(SiteNumber, formats::I16, kSiteNumberOffset)
  FORMATS_FIELD(ReservedText, formats::LengthText<kTagMax>, kReservedTextOffset)
  // Scrambled product tag.
  FORMATS_FIELD(NetworkTag, formats::LengthText<kTagMax>, kNetworkTagOffset)
  FORMATS_FIELD(SiteNumberEditable, formats::Boolean, kSiteNumberEditableOffset)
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

}  // namespace formats
