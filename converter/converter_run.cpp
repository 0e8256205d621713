#include "converter/converter_run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "converter/base_check.h"
#include "converter/batch_journal.h"
#include "converter/compiled_input.h"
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

// The site's two keys and the network's signer, refused in one line before
// anything is written.
struct SiteKeyPair {
  std::int32_t first = 0, second = 0;
  std::optional<platform::PublicKey> signer;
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
  return SiteKeyPair{keys->Key(site), keys->SecondKey(site), keys->signer};
}

bool EnoughMemory(std::int64_t indexRecords, std::uint64_t compiledBytes) {
  std::uint64_t required = RunMemoryRequired(indexRecords, compiledBytes);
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

std::string StoppedLine(int signal, bool writes) {
  return "Stopped (signal " + std::to_string(signal) + "): " +
         (writes ? "every batch written was taken back, nothing was changed"
                 : "the dry run ended, nothing was changed");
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

// Everything the run holds open, from the site taken to the last file written.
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
  // After a run-time error: the batch under way is undone, and then every
  // batch committed before it, from the run's own before-images; what cannot
  // be taken back now (the disk is gone, say) is left in PBTAVO.UNT for the
  // next pass. The first error is the one reported.
  void CloseQuietly() noexcept {
    try {
      database.Close();
    } catch (...) {
    }
    users.CloseAfterFailure();
    try {
      undo.TakeBack();
    } catch (...) {
    }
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

// Thousands grouped, as the sysop reads a count of users.
std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n);
  for (auto at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// The whole file, checked before anything is written: a file cut in transit
// or damaged would otherwise leave the site converted up to the cut, with
// the rest of the network's changes missing and the deleted users not
// deleted. The one line and the exit code of a read error.
int RefusedShape(const CompiledInput& input, const formats::CompiledHeader& header) {
  const formats::UserPacketCount packets =
      formats::CountUserPackets(input.bytes, std::size_t(header.userPacketsAt));
  const char* kNothingChanged = "Nothing was changed";
  std::string line;
  if (!header.countIsNumber) {
    if (!packets.cutInside) return 0;
    line = "USERS.TVO ends inside a user after " + Grouped(packets.whole) +
           " users: cut short in transit? " + kNothingChanged;
  } else if (packets.cutInside || packets.whole < header.userCount) {
    line = "USERS.TVO ends after " + Grouped(packets.whole) + " of " + Grouped(header.userCount) +
           " users: cut short in transit? " + kNothingChanged;
  } else if (packets.whole > header.userCount) {
    line = "USERS.TVO holds " + Grouped(packets.whole) + " users where it counts " +
           Grouped(header.userCount) + ": damaged? " + kNothingChanged;
  } else {
    return 0;
  }
  Say(line, kLightRed);
  return platform::kDiskReadError;
}

// A request to stop (SIGTERM, SIGHUP, SIGINT, SIGQUIT) taken at the end of
// a batch: the run takes back what it committed and ends.
struct RunStopped {
  int signal;
};

ConversionCounts ConvertAll(RunFiles& files, const formats::ConverterSettings& settings,
                            const SiteKeyPair& keys, const CompiledInput& input,
                            const formats::CompiledHeader& header, const OnlineCallers& online,
                            ConversionList* list) {
  const std::int32_t userCount = header.userCount;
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
  // Whole and checked: the reading cannot end inside a packet.
  formats::PacketReader packetsOfFile(input.bytes, input.name, std::size_t(header.userPacketsAt));
  while (!packetsOfFile.Eof()) {
    batch.clear();
    while (batch.size() < batchUsers && !packetsOfFile.Eof()) {
      packetBar.Draw(kit::ProgressCells(packets, userCount));
      packetsOfFile.Next(fixed.size(), fixed);
      ++packets;
      PacketUser user = DecodePacketUser(context, packetsOfFile.Text(1), fixed);
      // The BBS writes its own copy of a caller's records back at his
      // logoff: he is left for the next run.
      if (user.mode != 0 && !online.Has(user.Name())) batch.push_back(user);
    }
    ConvertAndCommit(context, batch);
    if (const int signal = platform::TakeHeldTermination(); signal != 0) throw RunStopped{signal};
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
  LogCommittedWork(settings.LogPath(), MendLogLines(mended, platform::Now()), "mend");
  return 0;
}

// What the start finds out, check by check, for the conversion after it.
struct Start {
  Start(RunFiles& runFiles, const RunOptions& runOptions) : files(runFiles), options(runOptions) {}
  RunFiles& files;
  const RunOptions& options;
  kit::BuildTexts build;
  formats::ConverterSettings settings;
  SiteKeyPair keys;
  std::string userFilesPath;
  // A fetched pair is converted from the very bytes the fetch verified; the
  // copy it stored is for the next run without a fetch.
  const CompiledInput* given = nullptr;
  FetchedPair fetched;
  CompiledInput fetchedInput;
  // Read once, whole: from then on the file on the disk is not looked at.
  CompiledInput loaded;
  const CompiledInput* input = nullptr;
  SignatureCheck signature;
  formats::CompiledHeader header;

  // Whether USERS.TVO is read from the disk: not when given or fetched, nor
  // for a mending pass.
  bool ReadsDatabase() const { return given == nullptr && !options.mendOnly; }
};

// A check passed, or the exit code the run ends with after its lines.
using Verdict = std::optional<int>;
constexpr Verdict kPassed = std::nullopt;

Verdict SiteTaken(Start& start) {
  if (!StartAtSite(start.files.lock, start.build, start.options.Writes())) return 1;
  return kPassed;
}

Verdict SettingsRead(Start& start) {
  platform::RecordFile& file = start.files.settings;
  file.Assign(platform::ProgramDirectory() + formats::kSettingsFileName);
  if (!file.Reset(formats::kConverterSettingsSize, platform::FileAccess::kReadOnly)) {
    Say(kNoSettings);
    Say(SettingsHint());
    return 1;
  }
  file.Seek(0);
  file.Read(start.settings.bytes);
  return kPassed;
}

Verdict OwnKeysLoaded(Start& start) {
  std::optional<SiteKeyPair> keys = LoadOwnSiteKeys(start.settings.SiteNumber());
  if (!keys) return 1;
  start.keys = *keys;
  return kPassed;
}

Verdict ProBoardFound(Start& start) {
  if (!ReadProBoardConfig(start.userFilesPath)) {
    Say(kNoProBoard, kLightRed);
    Say(ProBoardHint());
    return 1;
  }
  ShowSiteBanner(start.settings.SiteNumber());
  ShowWindowsVersion();
  return kPassed;
}

Verdict UserFilesHeld(Start& start) {
  if (!start.files.lock.Hold(InDirectory(start.userFilesPath, kUserFileNames[kUsersFile]))) {
    Say(SiteBusyLine("user files", start.userFilesPath), kLightRed);
    return 1;
  }
  return kPassed;
}

Verdict FetchedWhenAsked(Start& start) {
  start.given = start.options.input;
  if (start.options.fetch.url.empty()) return kPassed;
  start.fetched = FetchSignedPair(start.options.fetch, start.keys.signer);
  if (start.fetched.outcome != FetchOutcome::kFetched) {
    SayStaleWarning(start.fetched, start.settings);
    return start.fetched.outcome == FetchOutcome::kUpToDate ? 0 : 1;
  }
  start.fetchedInput.name = InDirectory(start.settings.DatabasePath(), kCompiledFileName);
  start.fetchedInput.bytes = std::move(start.fetched.compiled);
  start.fetchedInput.signatureRead = formats::SignatureRead::kRead;
  start.fetchedInput.signature = start.fetched.signature;
  start.given = &start.fetchedInput;
  return kPassed;
}

Verdict FilesOpened(Start& start) {
  RunFiles& files = start.files;
  bool opened = true;
  if (start.ReadsDatabase()) {
    files.database.Assign(InDirectory(start.settings.DatabasePath(), kCompiledFileName));
    opened = files.database.Reset(1, platform::FileAccess::kReadOnly);
  }
  const std::string journal = platform::ProgramDirectory() + kJournalFileName;
  opened = files.users.Open(start.userFilesPath, journal, start.options.Writes()) && opened;
  if (opened) return kPassed;
  Say(kCannotOpen, kLightRed);
  std::vector<platform::RecordFile*> named;
  if (start.ReadsDatabase()) named.push_back(&files.database);
  for (platform::RecordFile* file : files.users.Files()) named.push_back(file);
  for (const std::string& line : OpenHints(named)) Say(line);
  return 1;
}

Verdict BaseSound(Start& start) {
  std::vector<std::string> damage = BaseDamage(start.files.users);
  for (const std::string& line : damage) Say(line, kLightRed);
  return damage.empty() ? kPassed : Verdict(1);
}

// --mend-only ends here, with the mending pass in place of the conversion.
Verdict MendedOnlyWhenAsked(Start& start) {
  if (!start.options.mendOnly) return kPassed;
  return MendOnly(start.files, start.settings, start.userFilesPath);
}

Verdict DatabaseLoaded(Start& start) {
  if (start.given == nullptr) start.loaded = LoadCompiledInput(start.files.database);
  start.input = start.given != nullptr ? start.given : &start.loaded;
  return kPassed;
}

Verdict SignatureChecked(Start& start) {
  start.signature = CheckDatabaseSignature(*start.input, start.keys.signer);
  return start.signature.passed ? kPassed : Verdict(1);
}

Verdict HeaderAccepted(Start& start) {
  const CompiledInput& input = *start.input;
  try {
    start.header = formats::CheckCompiledHeader(input.bytes, input.name,
                                                start.settings.NetworkTag(), start.build.buildDate);
  } catch (const platform::IoError&) {
    // Cut inside its header: the run-time error stays, with what it means.
    Say(NotCompiledLine(input.name), kLightRed);
    throw;
  }
  if (start.header.accepted) return kPassed;
  Say(kIncorrectDatabase);
  Say(IncorrectDatabaseHint(input.name));
  return 1;
}

Verdict ShapeWhole(Start& start) {
  const int refused = RefusedShape(*start.input, start.header);
  return refused == 0 ? kPassed : Verdict(refused);
}

Verdict MemoryEnough(Start& start) {
  const bool enough = EnoughMemory(start.files.users.IndexRecords(), start.input->bytes.size());
  return enough ? kPassed : Verdict(1);
}

Verdict IndexSound(Start& start) {
  const std::string damage = IndexDamage(start.files.users);
  if (damage.empty()) return kPassed;
  Say(damage, kLightRed);
  return 1;
}

// The start of a run, in order: each check may end it with its lines and
// exit code before a packet is read or a user file written (but for the
// mending pass of --mend-only, which ends it with its own work).
struct StartCheck {
  const char* name;
  Verdict (*check)(Start&);
};
constexpr std::array kStartChecks{
    StartCheck{"the site taken, a journal left behind played back", SiteTaken},
    StartCheck{"PBTAVO.CFG read", SettingsRead},
    StartCheck{"the site's own keys loaded from SITEKEYS.CFG", OwnKeysLoaded},
    StartCheck{"ProBoard's configuration found, the banner shown", ProBoardFound},
    StartCheck{"the user files locked against another run", UserFilesHeld},
    StartCheck{"a signed pair fetched when --fetch asks for one", FetchedWhenAsked},
    StartCheck{"USERS.TVO and the five user files opened", FilesOpened},
    StartCheck{"the user files sound", BaseSound},
    StartCheck{"the mending pass alone, for --mend-only", MendedOnlyWhenAsked},
    StartCheck{"USERS.TVO read whole", DatabaseLoaded},
    StartCheck{"USERS.SIG verified, at a site with a signer", SignatureChecked},
    StartCheck{"USERS.TVO of this network and build", HeaderAccepted},
    StartCheck{"USERS.TVO neither cut short nor overlong", ShapeWhole},
    StartCheck{"memory enough for the index and USERS.TVO", MemoryEnough},
    StartCheck{"USERSIDX.BBS sound", IndexSound},
};

int Run(RunFiles& files, const RunOptions& options) {
  Start start(files, options);
  // A refusal after a fetch still says that the network was not heard from
  // (before the fetch has its pair, the fetch said it itself).
  const auto sayStale = [&start] {
    if (start.fetched.outcome == FetchOutcome::kFetched) {
      SayStaleWarning(start.fetched, start.settings);
    }
  };
  for (const StartCheck& step : kStartChecks) {
    if (const Verdict ended = step.check(start)) {
      sayStale();
      return *ended;
    }
  }
  const formats::ConverterSettings& settings = start.settings;
  const std::string& userFilesPath = start.userFilesPath;
  const CompiledInput& input = *start.input;
  const SignatureCheck& signature = start.signature;

  // From the first write to the last, a request to stop waits for the end of
  // a batch; then the run takes back every batch it committed: whole or not
  // at all. (A kill leaves PBTAVO.UNT, from which the next pass does it.)
  platform::DeferTermination wholeRun;
  if (options.Writes()) files.undo.Start(userFilesPath, files.users);
  ConversionList list;
  ConversionList* listed = options.list ? &list : nullptr;
  const OnlineCallers online = OnlineCallers::Read();
  ConversionCounts counts;
  try {
    // Before the run's own decisions: a user it deletes keeps his Deleted bit.
    const std::int32_t mended =
        MendYearOverflow(files.users, settings, kit::Today(), online, listed);
    counts = ConvertAll(files, settings, start.keys, input, start.header, online, listed);
    counts.mended = mended;
  } catch (const RunStopped& stop) {
    files.users.Close();
    if (options.Writes()) files.undo.TakeBack();
    Say(StoppedLine(stop.signal, options.Writes()), kLightRed);
    sayStale();
    return 128 + stop.signal;
  }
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
  // A fetched pair is stored only now that it is converted whole: a pair
  // the site refused, or a run taken back, leaves the stored one as it was.
  if (start.fetched.outcome == FetchOutcome::kFetched) {
    StoreFetchedPair(input.bytes, input.signature, settings);
  }
  if (signature.sequence) files.undo.KeepExtraFile(kSequenceFileName);
  RecordConvertedSequence(signature);
  files.undo.Finish(platform::Now());
  ShowCounts(counts, options, online);
  LogCommittedWork(settings.LogPath(), RunLogLines(counts, platform::Now()), "conversion");
  sayStale();
  // Asked to stop as it ended: the run is complete and stays.
  if (const int signal = platform::TakeHeldTermination(); signal != 0) {
    Say("Stopped (signal " + std::to_string(signal) +
            ") as the run ended; it is complete and can be undone",
        kYellow);
    return 128 + signal;
  }
  return 0;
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
