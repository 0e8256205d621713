#include "converter/converter_run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "converter/base_check.h"
#include "converter/batch_journal.h"
#include "converter/convert_user.h"
#include "converter/dos_names.h"
#include "converter/log_notice.h"
#include "converter/name_index.h"
#include "converter/online_callers.h"
#include "converter/proboard_config.h"
#include "converter/run_log.h"
#include "converter/run_memory.h"
#include "converter/setup_hints.h"
#include "converter/signature_check.h"
#include "converter/site_fetch.h"
#include "converter/site_lock.h"
#include "converter/site_sequence.h"
#include "converter/site_start.h"
#include "converter/undo_record.h"
#include "converter/user_files.h"
#include "converter/year_overflow.h"
#include "formats/bbs_user.h"
#include "formats/compiled_file.h"
#include "formats/converter_settings.h"
#include "kit/colors.h"
#include "kit/glyphs.h"
#include "kit/keys.h"
#include "kit/progress_bar.h"
#include "kit/screen.h"
#include "kit/site_keys.h"
#include "kit/text_dates.h"
#include "kit/title_box.h"
#include "platform/batch_main.h"
#include "platform/console.h"
#include "platform/console_cp437.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/system.h"
#include "platform/termination.h"

namespace converter {

using formats::kCompiledFileName;
using formats::kUserFileNames;
using formats::kUsersFile;

namespace {

using namespace kit::color;

void ShowSiteBanner(int site) {
  int row = platform::WhereY();
  platform::TextColor(kGreen);
  platform::Write(kit::glyph::Text(80, kit::glyph::kFullBlock));
  platform::GotoXY(1, row);
  kit::SetColors(kWhite, kGreen);
  std::string text = "Site #" + kit::NumberText(site);
  platform::Write(std::string((80 - text.size()) / 2, ' ') + text);
  platform::WriteLn();
  kit::SetColors(kLightGrey, kBlack);
}

void ShowWindowsVersion() {
  std::uint16_t version = platform::WindowsVersion();
  int major = version & 0xFF, minor = version >> 8;
  if (major != 0) {
    platform::WriteLn("Running under MS-Windows " + kit::NumberText(major) + "." +
                      kit::NumberText(minor));
  }
}

// The site's two keys, refused in one line before anything is written.
struct SiteKeyPair {
  std::int32_t first = 0, second = 0;
};

std::optional<SiteKeyPair> LoadOwnSiteKeys(int site) {
  if (site < 1 || site > 80) {
    Say("ERROR: Site number " + kit::NumberText(site) +
            " in PBTAVO.CFG is not between 1 and 80; set it with PBTAVOCF",
        kLightRed);
    return std::nullopt;
  }
  std::string path = kit::SiteKeyPath(platform::ProgramDirectory());
  std::string error;
  std::optional<kit::SiteKeys> keys = kit::LoadSiteKeys(path, error, site);
  if (!keys) {
    Say(error, kLightRed);
    return std::nullopt;
  }
  if (!keys->Has(site)) {
    Say("ERROR: " + path + " holds no key for site " + kit::NumberText(site), kLightRed);
    return std::nullopt;
  }
  kit::SiteKeyTable = *keys;
  return SiteKeyPair{keys->Key(site), keys->SecondKey(site)};
}

bool EnoughMemory(std::int64_t indexRecords) {
  std::uint64_t required = RunMemoryRequired(indexRecords);
  std::uint64_t available = platform::FreeMemory();
  platform::TextColor(kLightCyan);
  platform::Write("Memory space required: ");
  platform::TextColor(kLightGrey);
  platform::WriteLn(std::to_string(required) + " Bytes");
  platform::TextColor(kLightCyan);
  platform::Write("Memory space available: ");
  platform::TextColor(kLightGrey);
  platform::WriteLn(std::to_string(available) + " Bytes");
  if (required < available) return true;
  kit::SetColors(kWhite, kRed);
  platform::WriteLn(kNotEnoughMemory);
  kit::SetColors(kLightGrey, kBlack);
  return false;
}

// A dry run says what would happen where a run says what did.
void ShowCounts(const ConversionCounts& counts, const RunOptions& options,
                const OnlineCallers& online) {
  const bool done = options.Writes();
  const std::string were = done ? " were " : " would be ";
  platform::GotoXY(1, 17);
  platform::WriteLn(kit::NumberText(counts.added) + " New users" + were + "added to database.");
  platform::WriteLn(kit::NumberText(counts.updated) + " Users" + were + "updated.");
  platform::WriteLn(kit::NumberText(counts.demoted) + " Users" + were + "moved to Basic Security.");
  platform::WriteLn(kit::NumberText(counts.deleted) + " Users" + were + "deleted.");
  if (counts.nameless > 0) {
    // In yellow, as the importer shows what it left out.
    Say(kit::NumberText(counts.nameless) + " Users without a name" + were + "left out.", kYellow);
  }
  if (counts.mended > 0) Say(MendedLine(counts.mended, done), kYellow);
  if (!online.Empty()) Say(online.WarningLine(), kYellow);
  if (online.Unreadable()) Say(online.UnreadableLine(), kYellow);
}

// After the final screen, as plain text: a pager, grep or wc -l reads it.
void ListUsers(const ConversionList& list) {
  for (const ListedUser& user : list.Users()) {
    platform::PrintAfterScreen(platform::cp437::ToUtf8(ListLine(user)));
  }
}

// Everything the run holds open between steps 4 and 16.
struct RunFiles {
  explicit RunFiles(const RunOptions& options)
      : lock(options.Writes() ? platform::LockMode::Exclusive : platform::LockMode::Shared) {}
  // Held until the files are closed and the journal is gone.
  SiteLock lock;
  platform::RecordFile settings;
  platform::RecordFile database;
  // Before the user files, whose journal copies to it: it outlives them.
  UndoRecorder undo;
  UserFiles users;

  void Close() {
    database.Close();
    users.Close();
    settings.Close();
  }
  // After a run-time error: the batches committed so far stay, the one under
  // way is undone; the first error is the one reported.
  void CloseQuietly() noexcept {
    try {
      database.Close();
    } catch (...) {
    }
    users.CloseAfterFailure();
    try {
      settings.Close();
    } catch (...) {
    }
  }
};

// A batch reaches the files whole: a signal to stop takes effect only once
// every change of it is committed. A run that stops at a record missing from
// the files (a damaged index) keeps what it converted before, as it keeps
// the users before a cut packet; any other failure undoes the batch.
void ConvertAndCommit(ConversionContext& context, const std::vector<PacketUser>& batch) {
  platform::DeferTermination whole;
  try {
    ConvertUsers(context, batch);
  } catch (const platform::IoError&) {
    if (context.files.MissingRecord()) context.files.Commit();
    throw;
  }
  context.files.Commit();
}

ConversionCounts ConvertAll(RunFiles& files, const formats::ConverterSettings& settings,
                            const SiteKeyPair& keys, std::int32_t userCount,
                            const OnlineCallers& online, ConversionList* list) {
  kit::WriteAt(kit::kProgressColumn, 12, "Reading BBS database:");
  const std::int64_t indexRecords = files.users.IndexRecords();
  kit::ProgressBar indexBar(13);
  indexBar.DrawEmpty();
  kit::WriteAt(kit::kProgressColumn, 14, "Convering TAVO into BBS users database:");
  kit::ProgressBar packetBar(15);
  packetBar.DrawEmpty();

  NameIndex index;
  index.Load(files.users.Index(),
             [&](std::int64_t r) { indexBar.Draw(kit::ProgressCells(r, indexRecords)); });
  // A bar of total 0 or 1 has nothing to show until its work is done.
  if (indexRecords <= 1) indexBar.Fill();

  ConversionCounts counts;
  ConversionContext context{settings, keys.first,  keys.second, kit::Today(),
                            index,    files.users, counts};
  context.list = list;
  std::array<std::uint8_t, formats::kFixedPartSize> fixed{};
  std::vector<PacketUser> batch;
  std::size_t batchUsers = BatchUsers(files.users.Index().FileSize());
  // The count packet is only a hint, so it never reserves more than a batch.
  batch.reserve(std::min(batchUsers, std::size_t(std::max(userCount, 0)) + 1));
  std::int64_t packets = 0;
  formats::PacketReader packetsOfFile(files.database);
  while (!packetsOfFile.Eof()) {
    batch.clear();
    try {
      while (batch.size() < batchUsers && !packetsOfFile.Eof()) {
        packetBar.Draw(kit::ProgressCells(packets, userCount));
        packetsOfFile.Next(fixed.size(), fixed);
        ++packets;
        PacketUser user = DecodePacketUser(context, packetsOfFile.Text(1), fixed);
        // The BBS writes its own copy of a caller's records back at his
        // logoff: he is left for the next run.
        if (user.mode != 0 && !online.Has(user.Name())) batch.push_back(user);
      }
    } catch (const platform::IoError&) {
      // The users read before a cut packet are converted all the same.
      ConvertAndCommit(context, batch);
      throw;
    }
    ConvertAndCommit(context, batch);
  }
  if (userCount <= 1) packetBar.Fill();
  return counts;
}

// --mend-only: the year overflow taken out of the user files and nothing
// else, for a site that runs it after every call. A pass that found nothing
// to mend writes nothing, its undo and its log included, so the last run's
// undo still stands. Of the callers online it names only those whose
// spill it left: at a site of several nodes someone is nearly always on,
// and a quiet pass after each call would otherwise never be quiet.
int MendOnly(RunFiles& files, const formats::ConverterSettings& settings,
             const std::string& userFilesPath) {
  const OnlineCallers online = OnlineCallers::Read();
  files.undo.Start(userFilesPath, files.users);
  OnlineCallers left;
  const std::int32_t mended =
      MendYearOverflow(files.users, settings, kit::Today(), online, nullptr, &left);
  files.users.Close();
  if (!left.Empty()) Say(online.Among(left).WarningLine(), kYellow);
  if (online.Unreadable()) Say(online.UnreadableLine(), kYellow);
  if (mended == 0) {
    Say(MendedLine(0, true));
    return 0;
  }
  files.undo.Finish(platform::Now());
  // In yellow, as a warning: a quiet pass says it only when it mended.
  Say(MendedLine(mended, true), kYellow);
  bool logged = AppendToRunLog(settings.LogPath(), MendLogLines(mended, platform::Now()));
  if (!logged) SayLogNotWritten(settings.LogPath(), "mend");
  return logged ? 0 : 1;
}

int Run(RunFiles& files, const RunOptions& options) {
  kit::BuildTexts build;
  if (!StartAtSite(files.lock, build, options.Writes())) return 1;
  const std::string journal = platform::ProgramDirectory() + kJournalFileName;

  files.settings.Assign(platform::ProgramDirectory() + formats::kSettingsFileName);
  if (!files.settings.Reset(formats::kConverterSettingsSize, platform::FileAccess::kReadOnly)) {
    Say(kNoSettings);
    Say(SettingsHint());
    return 1;
  }
  formats::ConverterSettings settings;
  files.settings.Seek(0);
  files.settings.Read(settings.bytes);
  std::optional<SiteKeyPair> keys = LoadOwnSiteKeys(settings.SiteNumber());
  if (!keys) return 1;

  std::string userFilesPath;
  if (!ReadProBoardConfig(userFilesPath)) {
    Say(kNoProBoard, kLightRed);
    Say(ProBoardHint());
    return 1;
  }
  ShowSiteBanner(settings.SiteNumber());
  ShowWindowsVersion();
  if (!files.lock.Hold(InDirectory(userFilesPath, kUserFileNames[kUsersFile]))) {
    Say(SiteBusyLine("user files", userFilesPath), kLightRed);
    return 1;
  }
  // The pair fetched is stored where the compiled file is opened next: the
  // run converts the very bytes the fetch verified.
  FetchedPair fetched;
  if (!options.fetch.url.empty()) {
    fetched = FetchSignedPair(options.fetch, settings);
    if (fetched.outcome != FetchOutcome::kFetched) {
      SayStaleWarning(fetched, settings);
      return fetched.outcome == FetchOutcome::kUpToDate ? 0 : 1;
    }
  }

  files.database.Assign(InDirectory(settings.DatabasePath(), kCompiledFileName));
  bool opened = options.mendOnly || files.database.Reset(1, platform::FileAccess::kReadOnly);
  opened = files.users.Open(userFilesPath, journal, options.Writes()) && opened;
  if (!opened) {
    Say(kCannotOpen, kLightRed);
    std::vector<platform::RecordFile*> named;
    if (!options.mendOnly) named.push_back(&files.database);
    for (platform::RecordFile* file : files.users.Files()) named.push_back(file);
    for (const std::string& line : OpenHints(named)) Say(line);
    return 1;
  }
  if (std::vector<std::string> damage = BaseDamage(files.users); !damage.empty()) {
    for (const std::string& line : damage) Say(line, kLightRed);
    return 1;
  }
  if (options.mendOnly) return MendOnly(files, settings, userFilesPath);
  const SignatureCheck signature = CheckDatabaseSignature(files.database);
  if (!signature.passed) return 1;
  formats::CompiledHeader header;
  try {
    header = formats::CheckCompiledHeader(files.database, settings.NetworkTag(), build.buildDate);
  } catch (const platform::IoError&) {
    // Cut inside its header: the run-time error stays, with what it means.
    Say(NotCompiledLine(files.database.Name()), kLightRed);
    throw;
  }
  if (!header.accepted) {
    Say(kIncorrectDatabase);
    Say(IncorrectDatabaseHint(files.database.Name()));
    return 1;
  }
  if (!EnoughMemory(files.users.IndexRecords())) return 1;
  if (std::string damage = IndexDamage(files.users); !damage.empty()) {
    Say(damage, kLightRed);
    return 1;
  }

  if (options.Writes()) files.undo.Start(userFilesPath, files.users);
  ConversionList list;
  ConversionList* listed = options.list ? &list : nullptr;
  const OnlineCallers online = OnlineCallers::Read();
  // Before the run's own decisions: a user it deletes keeps his Deleted bit.
  const std::int32_t mended = MendYearOverflow(files.users, settings, kit::Today(), online, listed);
  ConversionCounts counts = ConvertAll(files, settings, *keys, header.userCount, online, listed);
  counts.mended = mended;
  // Counted and logged only once all of it is in the files: a write that
  // fails now must not leave the record of a complete run.
  files.users.Close();
  if (!options.Writes()) {
    ShowCounts(counts, options, online);
    ListUsers(list);
    return 0;
  }
  // What else a complete run writes goes here, each file given to
  // files.undo.KeepExtraFile before it is written, so that --undo takes it
  // back along with the user files.
  if (signature.sequence) files.undo.KeepExtraFile(kSequenceFileName);
  RecordConvertedSequence(signature);
  files.undo.Finish(platform::Now());
  ShowCounts(counts, options, online);
  bool logged = WriteRunLog(settings.LogPath(), counts, platform::Now());
  if (!logged) SayLogNotWritten(settings.LogPath(), "conversion");
  SayStaleWarning(fetched, settings);
  return logged ? 0 : 1;
}

}  // namespace

int RunConverter() {
  return RunConverter(RunOptions{});
}

int RunConverter(const RunOptions& options) {
  RunFiles files(options);
  try {
    int code = Run(files, options);
    files.Close();
    return code;
  } catch (...) {
    files.CloseQuietly();
    throw;
  }
}

}  // namespace converter
