/*
 * Builds a small ProBoard site on disk for the converter's tests and reads it back to judge what a
 * run did. Users made in memory become five files in which record k belongs to the same user, and
 * FilesInStep later checks the index against the others. Beside them go the settings, site keys,
 * CONFIG.PRO and compiled user database that a run takes in. The order of kFileNames ties the
 * files' bytes, their sizes and the journal's sizes together.
 */
#include "site_fixture.h"

#include <algorithm>

#include "kit/keys.h"
#include "platform/record_file.h"
#include "test-support/compiled_packets.h"

namespace converter::testing {

using formats::BbsCrc;
using formats::BbsIndexEntry;
using formats::BbsUser;
using formats::kBbsIndexEntrySize;
using formats::kBbsLastReadSize;
using formats::kBbsUserSize;
using formats::kBbsUserXiSize;
using formats::kPbUserSize;
using formats::PbUser;

// TestSettings, OwnBuildDate and WriteCompiledDatabase call this themselves, so a test may use
// them in any order; the flag turns repeats into nothing.
void StartKit() {
  static bool started = false;
  if (!started) kit::KitInit();
  started = true;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  return testsupport::ReadFileVector(file.string());
}

void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  testsupport::WriteFileVector(file.string(), bytes);
}

std::string ReadText(const fs::path& file) {
  return testsupport::ReadFileBytes(file.string());
}

void WriteText(const fs::path& file, const std::string& text) {
  testsupport::WriteFileBytes(file.string(), text);
}

SiteUser MakeSiteUser(const std::string& name, std::uint16_t security, const std::string& subDate,
                      const std::string& password) {
  SiteUser user;
  // Bytes nobody names, to see them carried through.
  for (std::size_t i = 0; i < user.bbs.bytes.size(); ++i) user.bbs.bytes[i] = std::uint8_t(i * 7);
  // Another factor than above, so the two records' patterns differ: byte 100 is 188 in the one and
  // 44 in the other. Both fills must come before the setters, which they would otherwise
  // overwrite.
  for (std::size_t i = 0; i < user.pb.bytes.size(); ++i) user.pb.bytes[i] = std::uint8_t(i * 3);
  user.bbs.SetName(name);
  user.bbs.SetAlias(name);
  user.bbs.SetSecurity(security);
  user.bbs.SetSubDate(subDate);
  user.bbs.SetAttributes1(0x01);
  user.bbs.SetPasswordCrc(BbsCrc(password));
  user.pb.SetName(name);
  user.pb.SetPassword(password);
  return user;
}

// The number follows the place in the list, so call this once the list has its final order; the
// caller's own list stays as it was.
std::vector<SiteUser> WithOwnXIrecords(std::vector<SiteUser> users) {
  for (std::size_t k = 0; k < users.size(); ++k) users[k].bbs.SetXIrecord(std::uint32_t(k));
  return users;
}

namespace {

template <typename Record>
std::vector<std::uint8_t> Concatenate(const std::vector<Record>& records) {
  std::vector<std::uint8_t> bytes;
  for (const Record& r : records) bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
  return bytes;
}

// Bytes after the last whole record are dropped: 10 bytes in records of 4 give two records. An
// empty file gives none.
template <typename Record>
std::vector<Record> Split(const std::vector<std::uint8_t>& bytes) {
  std::vector<Record> records;
  Record r;
  for (std::size_t at = 0; at + r.bytes.size() <= bytes.size(); at += r.bytes.size()) {
    std::copy_n(bytes.begin() + at, r.bytes.size(), r.bytes.begin());
    records.push_back(r);
  }
  return records;
}

// FilesInStep's record sizes and the FileSizes arrays follow this order, and FilesInStep takes
// entry 2 to be the index. Moving a name means moving its size too.
const char* const kFileNames[] = {"USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS", "USERSXI.BBS",
                                  "LASTREAD.BBS"};

}  // namespace

void WriteProBoardFiles(const fs::path& dir, const std::vector<SiteUser>& users) {
  std::vector<BbsUser> bbs;
  std::vector<PbUser> pb;
  std::vector<BbsIndexEntry> index;
  for (const SiteUser& u : users) {
    bbs.push_back(u.bbs);
    pb.push_back(u.pb);
    BbsIndexEntry e;
    e.SetNameCrc(BbsCrc(kit::UpperText(u.bbs.Name())));
    // As the BBS indexes a user without an alias.
    e.SetAliasCrc(u.bbs.Alias().empty() ? 0 : BbsCrc(kit::UpperText(u.bbs.Alias())));
    index.push_back(e);
  }
  WriteBytes(dir / "USERS.BBS", Concatenate(bbs));
  WriteBytes(dir / "USERSPB.BBS", Concatenate(pb));
  WriteBytes(dir / "USERSIDX.BBS", Concatenate(index));
  // These two files get a different fill byte each, so their contents cannot be taken for one
  // another; only their lengths depend on the users.
  WriteBytes(dir / "USERSXI.BBS", std::vector<std::uint8_t>(users.size() * kBbsUserXiSize, 0x55));
  WriteBytes(dir / "LASTREAD.BBS",
             std::vector<std::uint8_t>(users.size() * kBbsLastReadSize, 0x66));
}

// Existing directories are accepted, but create_symlink throws if the link is already there, so
// lay out a program directory once.
void LayOutSite(const fs::path& prog, const fs::path& pb, const fs::path& users) {
  for (const fs::path& d : {prog, pb, users}) fs::create_directories(d);
  fs::create_symlink(fs::path(TAVO_BIN_DIR) / "pbtavo", prog / "pbtavo");
  formats::ConverterSettings s = TestSettings(12);
  WriteBytes(prog / "PBTAVO.CFG", {s.bytes.begin(), s.bytes.end()});
  WriteSiteKeys(prog / "SITEKEYS.CFG", "SITE12=55501234\n");
  WriteBytes(pb / "CONFIG.PRO", ConfigPro(users.string()));
}

std::vector<BbsUser> ReadBbsUsers(const fs::path& dir) {
  return Split<BbsUser>(ReadBytes(dir / "USERS.BBS"));
}
std::vector<PbUser> ReadPbUsers(const fs::path& dir) {
  return Split<PbUser>(ReadBytes(dir / "USERSPB.BBS"));
}
std::vector<BbsIndexEntry> ReadIndex(const fs::path& dir) {
  return Split<BbsIndexEntry>(ReadBytes(dir / "USERSIDX.BBS"));
}

::testing::AssertionResult FilesInStep(const fs::path& dir, bool allEqual) {
  const std::size_t sizes[] = {kBbsUserSize, kPbUserSize, kBbsIndexEntrySize, kBbsUserXiSize,
                               kBbsLastReadSize};
  std::vector<std::uintmax_t> records;
  std::string counts;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    // The division drops a partly written last record, so only whole ones count.
    records.push_back(fs::file_size(dir / kFileNames[i]) / sizes[i]);
    counts += std::string(" ") + kFileNames[i] + " " + std::to_string(records.back());
  }
  for (std::uintmax_t n : records) {
    // Without allEqual the other files may run ahead of the index but not fall behind it: with 20
    // index entries, 21 users pass and 19 fail.
    if (allEqual ? n != records[2] : n < records[2]) {
      return ::testing::AssertionFailure() << "records:" << counts;
    }
  }
  std::vector<BbsUser> users = ReadBbsUsers(dir);
  std::vector<BbsIndexEntry> index = ReadIndex(dir);
  // Goes by the index's length; the check above has made sure that users[k] exists. Records past
  // the index are not compared, nor are alias checksums.
  for (std::size_t k = 0; k < index.size(); ++k) {
    std::string upper = users[k].Name();
    // Raises only a to z, without the kit's UpperText that WriteProBoardFiles uses, so the check
    // does not lean on the code that made the entries.
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    if (index[k].NameCrc() != BbsCrc(upper)) {
      return ::testing::AssertionFailure()
             << "index entry " << k + 1 << " is not " << users[k].Name() << ";" << counts;
    }
  }
  return ::testing::AssertionSuccess() << counts;
}

std::vector<std::vector<std::uint8_t>> ProBoardFileBytes(const fs::path& dir) {
  std::vector<std::vector<std::uint8_t>> files;
  for (const char* name : kFileNames) files.push_back(ReadBytes(dir / name));
  return files;
}

FileSizes ProBoardFileSizes(const fs::path& dir) {
  FileSizes sizes{};
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = fs::file_size(dir / kFileNames[i]);
  return sizes;
}

// The header: "PBTAVOJ1", the length (16 bits) and bytes of the user files'
// directory, each file's size (64 bits) and a checksum of 64 bits, numbers
// little-endian.
std::optional<FileSizes> JournalStartSizes(const fs::path& journal) {
  std::vector<std::uint8_t> bytes = ReadBytes(journal);
  const std::string magic = "PBTAVOJ1";
  if (bytes.size() < magic.size() + 2 || !std::equal(magic.begin(), magic.end(), bytes.begin())) {
    return std::nullopt;
  }
  // A directory of 300 bytes has its length stored as 2C 01, which puts the first size at 8 + 2 +
  // 300 = 310. The size check above covers reading bytes 8 and 9.
  std::size_t at = magic.size() + 2 + (bytes[8] | std::size_t(bytes[9]) << 8);
  FileSizes sizes{};
  // Five sizes and the checksum take 48 bytes, so after a 20-byte directory the header needs 78.
  // The checksum has to be present, but its value is not compared.
  if (bytes.size() < at + 8 * sizes.size() + 8) return std::nullopt;
  for (std::uintmax_t& size : sizes) {
    for (int i = 0; i < 8; ++i) size |= std::uintmax_t(bytes[at++]) << (8 * i);
  }
  return sizes;
}

std::vector<std::uint8_t> ConfigPro(const std::string& userFilesPath) {
  std::vector<std::uint8_t> bytes(300, 0xAA);
  // The path's field is the last 61 bytes, 239 to 299. Zeros go in first so that a shorter path
  // ends at one; a path of 61 bytes or more fills the field, cut to fit, with no zero after it.
  std::fill_n(bytes.begin() + 239, 61, 0);
  std::copy_n(userFilesPath.begin(), std::min<std::size_t>(userFilesPath.size(), 61),
              bytes.begin() + 239);
  return bytes;
}

void WriteSiteKeys(const fs::path& file, const std::string& lines, fs::perms mode) {
  WriteText(file, lines);
  // replace sets exactly this mode, whatever the umask gave the new file.
  fs::permissions(file, mode, fs::perm_options::replace);
}

formats::ConverterSettings TestSettings(int site) {
  StartKit();
  formats::ConverterSettings s = formats::NewConverterSettings();
  s.SetSiteNumber(std::int16_t(site));
  s.SetBasicSecurity(5);
  s.SetAttributes1(0x0C);
  s.SetAttributes2(0x21);
  s.SetAttributes3(0x80);
  s.SetScreenLength(24);
  s.SetGroup(7);
  s.SetPending(-3);
  s.SetLogLevel(2);
  s.SetExFlagsOn(0x12345678);
  s.SetExFlagsOff(0x9ABCDEF0);
  s.SetDateFormat(2);
  s.SetLanguage(3);
  s.SetProtocol('Z');
  s.SetFlagBytes({0x11, 0x22, 0x33, 0x44});
  return s;
}

formats::FixedPart::Bytes FixedBytes(const TvoUser& user) {
  return testsupport::UserFixedPart(kit::EncodeNumber(std::uint32_t(user.key), 4), user.security,
                                    user.subDate, user.mode);
}

std::string OwnBuildDate() {
  StartKit();
  kit::BuildTexts build = kit::UnpackBuildInfo(kit::BuildInfo());
  return kit::SwapDateOrder(kit::UnscrambleText(build.buildDate));
}

// Three header packets come first, in the order tag, build date, count, then one packet for each
// user. A value given in the header replaces the right one, so a test can write a database that
// disagrees with itself.
void WriteCompiledDatabase(const fs::path& file, const std::vector<TvoUser>& users,
                           const TvoHeader& header) {
  StartKit();
  std::vector<std::uint8_t> bytes;
  auto packet = [&](const std::string& text, std::span<const std::uint8_t> fixed = {}) {
    const std::vector<std::uint8_t> one = testsupport::PacketBytes({text}, fixed);
    bytes.insert(bytes.end(), one.begin(), one.end());
  };
  // A test's tag is given in plain text and scrambled here; the kit's own goes out as it stands.
  packet(header.plainTag ? kit::ScrambleText(*header.plainTag) : kit::ProductTag);
  packet(kit::ScrambleText(header.buildDate.value_or(OwnBuildDate())));
  // The count is written unscrambled, and as text, so a test can also put something here that is
  // no number.
  packet(header.count.value_or(std::to_string(users.size())));
  for (const TvoUser& user : users) packet(kit::ScrambleText(user.name), FixedBytes(user));
  WriteBytes(file, bytes);
}

kit::PackedDate DaysFromToday(int days) {
  kit::PackedDate today = kit::Today();
  if (days >= 0) return kit::AddDays(today, std::int16_t(days));
  // AddDays only goes forward: step back through the calendar by hand.
  std::string t = kit::DateToText(today);
  int month = std::stoi(t.substr(0, 2)), day = std::stoi(t.substr(3, 2)),
      year = std::stoi(t.substr(6, 4));
  static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int i = 0; i < -days; ++i) {
    // From March 1, 2024, one day back makes the day 0 and the month 2, and the day becomes 28 + 1
    // = 29. From January 1 the month also reaches 0 and turns to December of the year before. The
    // month must be settled before its length is looked up.
    if (--day == 0) {
      if (--month == 0) {
        month = 12;
        --year;
      }
      // Taking every fourth year as a leap year holds from 1901 to 2099.
      day = kLength[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    }
  }
  return kit::TextToDate(kit::CanonicalDate(month, day, year));
}

}  // namespace converter::testing
