#pragma once
// Helpers of the converter's tests: temporary directories, ProBoard user
// files, CONFIG.PRO, PBTAVO.CFG, SITEKEYS.CFG and USERS.TVO written from
// small descriptions.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/bbs_user.h"
#include "formats/compiled_file.h"
#include "formats/converter_settings.h"
#include "kit/text_dates.h"
#include "test-support/temp_directory.h"

namespace converter::testing {

namespace fs = std::filesystem;

class TempDir : public testsupport::TempDirectory {
 public:
  const fs::path& path() const { return path_; }

 private:
  fs::path path_ = Path();
};

// KitInit once per process.
void StartKit();

std::vector<std::uint8_t> ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes);
std::string ReadText(const fs::path& file);
void WriteText(const fs::path& file, const std::string& text);

// A user as the site has him.
struct SiteUser {
  formats::BbsUser bbs;
  formats::PbUser pb;
};
SiteUser MakeSiteUser(const std::string& name, std::uint16_t security,
                      const std::string& subDate = "01-01-20",
                      const std::string& password = "OLDPASS");

// The users as a sound base holds them: each record's XIrecord its own
// number, counted from 0, as the BBS's fix and pack tools leave it.
std::vector<SiteUser> WithOwnXIrecords(std::vector<SiteUser> users);

// The five ProBoard files in `dir`, index entries from the users' names.
void WriteProBoardFiles(const fs::path& dir, const std::vector<SiteUser>& users);
std::vector<formats::BbsUser> ReadBbsUsers(const fs::path& dir);
std::vector<formats::PbUser> ReadPbUsers(const fs::path& dir);
std::vector<formats::BbsIndexEntry> ReadIndex(const fs::path& dir);
// The five files in step as an interrupted run may leave them: no index
// entry without its records in the other four files, and entry k the
// checksum of record k's name. `allEqual` also asks for as many records
// (whole ones) in every file.
::testing::AssertionResult FilesInStep(const fs::path& dir, bool allEqual);

// The five files' bytes, for "nothing changed" checks.
std::vector<std::vector<std::uint8_t>> ProBoardFileBytes(const fs::path& dir);
// The five files' sizes in bytes, in the order of their names above.
using FileSizes = std::array<std::uintmax_t, 5>;
FileSizes ProBoardFileSizes(const fs::path& dir);
// The sizes that a rollback journal holds for the five files: theirs when
// its batch began. None when the journal ends before its header does.
std::optional<FileSizes> JournalStartSizes(const fs::path& journal);

// A 300-byte CONFIG.PRO naming `userFilesPath`.
std::vector<std::uint8_t> ConfigPro(const std::string& userFilesPath);

// SITEKEYS.CFG holding the given lines, mode 600 unless `mode` says else.
void WriteSiteKeys(const fs::path& file, const std::string& lines,
                   fs::perms mode = fs::perms::owner_read | fs::perms::owner_write);

// The settings the tests start from: site 12, basic security 5, a few
// defaults that differ from zero so their copying shows.
formats::ConverterSettings TestSettings(int site = 12);

// One user of USERS.TVO.
struct TvoUser {
  std::string name;
  std::int32_t key = 1234567;
  std::uint16_t security = 20;
  kit::PackedDate subDate = 0;
  std::uint8_t mode = 1;
};
formats::FixedPart::Bytes FixedBytes(const TvoUser& user);

// The manager's build date in canonical order, as the header carries it.
std::string OwnBuildDate();

struct TvoHeader {
  std::optional<std::string> plainTag{};   // the kit's own when empty
  std::optional<std::string> buildDate{};  // OwnBuildDate() when empty
  std::optional<std::string> count{};      // the number of users when empty
};
void WriteCompiledDatabase(const fs::path& file, const std::vector<TvoUser>& users,
                           const TvoHeader& header = {});

// A site's program directory as a sysop sets it up (a link to the built
// pbtavo, PBTAVO.CFG of site 12, SITEKEYS.CFG with its key) and pb/CONFIG.PRO
// naming `users`; the directories are made.
void LayOutSite(const fs::path& prog, const fs::path& pb, const fs::path& users);

// Today and days from it.
kit::PackedDate DaysFromToday(int days);

}  // namespace converter::testing
