#include "importer/run_importer.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/bbs_user.h"
#include "formats/user_record.h"
#include "importer/block_writer.h"
#include "importer/import_merge.h"
#include "importer/import_records.h"
#include "importer/import_screen.h"
#include "kit/colors.h"
#include "kit/keys.h"
#include "kit/progress_bar.h"
#include "kit/screen.h"
#include "kit/text_dates.h"
#include "platform/console.h"
#include "platform/file_name_lock.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/system.h"

namespace importer {

using formats::kUserDatabaseName;
using formats::kUserFileNames;
using formats::kUsersFile;

namespace {

using kit::color::kLightRed;
using kit::color::kYellow;
// Blocks of USERS.TDB records large enough to go between the file and
// memory without a further copy.
constexpr std::size_t kRecordsPerBlock = 2048;

// Three files, each with a read and a write buffer of 256 KiB, the blocks
// read and written at once, and the first chunk of each store.
constexpr std::uint64_t kRunBufferBytes = 2 << 20;
// Below this many records a second thread costs more than the half of the
// work it takes: with fewer BBS users one thread reads them all, with fewer
// users in USERS.NEW the same thread writes it.
constexpr std::int64_t kOneThreadBelow = 1 << 15;
// The stacks of the threads that read the second half of USERS.BBS and write
// USERS.NEW, at the system's usual size.
constexpr std::uint64_t kThreadBytes = 2 * (8 << 20);

}  // namespace

std::uint64_t ImportMemoryNeeded(std::int64_t records) {
  const std::uint64_t perUser = ImportMerge::kBytesPerUser;
  const std::uint64_t held = static_cast<std::uint64_t>(std::max<std::int64_t>(records, 0));
  return held * perUser + kRunBufferBytes + (records >= kOneThreadBelow ? kThreadBytes : 0);
}

namespace {

struct ImportRun {
  ImportMerge users;
  std::uint64_t memoryAtStart = 0;
  std::int64_t recordsToHold = 0;  // of both input files
  std::int64_t importedCount = 0;
  kit::ProgressBar memoryBar{kMemoryBarRow};
  kit::ProgressBar readingBar{kReadingBarRow};
  kit::ProgressBar convertingBar{kConvertingBarRow};
  std::vector<std::string> notes;  // shown under the count

  // Called for every node taken into memory, whether it is kept or not.
  void ShowMemoryUsed() {
    memoryBar.Draw(MemoryBarLength(ImportMemoryNeeded(users.Held() + 1), memoryAtStart));
  }
};

// The bars are worked out for one record in this many and for the last one,
// which leaves them as drawing them for every record would: their divisions
// cost more than the conversion of a record.
constexpr std::int64_t kRecordsPerBarTurn = 1024;
bool BarTurn(std::int64_t p, std::int64_t end) {
  return p % kRecordsPerBarTurn == 0 || p == end - 1;
}

std::string Reason(const std::string& why) {
  return why.empty() ? "it could not be opened" : why;
}

void WriteRed(const std::string& line) {
  kit::WriteColorText(kit::Fg(kLightRed) + line);
  platform::WriteLn();
}

// A damaged file may end in part of a record; the record count leaves it out
// and the user hears about it rather than losing it silently.
void NotePartialRecord(const char* name, std::size_t recordSize, ImportRun& run) {
  platform::RecordFile bytes;
  bytes.Assign(name);
  if (!bytes.Reset(1, platform::FileAccess::kReadOnly)) return;
  const std::int64_t rest = bytes.FileSize() % static_cast<std::int64_t>(recordSize);
  bytes.Close();
  if (rest == 0) return;
  run.notes.push_back(std::string(name) + " ends in a partial record of " + std::to_string(rest) +
                      " bytes, which was ignored.");
}

// False when something is there under the name of USERS.TDB but cannot be
// read as it (a file that cannot be opened, a directory, a FIFO, a device, a
// dangling link): going on without it would give a USERS.NEW that silently
// lacks every existing user.
bool ReadExistingDatabase(ImportRun& run) {
  platform::RecordFile database;
  database.Assign(kUserDatabaseName);
  if (!database.Reset(formats::kUserRecordSize, platform::FileAccess::kReadOnly)) {
    return platform::GetEntryKind(kUserDatabaseName) == platform::EntryKind::kNone;
  }

  const std::int64_t count = database.FileSize();
  run.recordsToHold = count;
  // A database that alone needs more than there is fails the memory check
  // anyway; reading it first would only take as long as its (perhaps damaged,
  // enormous) size.
  if (ImportMemoryNeeded(run.recordsToHold) > run.memoryAtStart) {
    database.Close();
    return true;
  }
  run.users.ReserveStored(static_cast<std::size_t>(count));
  platform::RecordScan reader(database, count, kRecordsPerBlock);
  for (std::int64_t p = 0; p < count; ++p) {
    if (BarTurn(p, count)) run.readingBar.Draw(kit::ProgressCells(p, count));
    const auto record = reader.Next();
    if (BarTurn(p, count)) run.ShowMemoryUsed();
    run.users.AddStored(EntryFromStored(record.first<formats::kUserRecordSize>()));
  }
  if (count > 0) run.readingBar.Fill();
  database.Close();
  NotePartialRecord(kUserDatabaseName, formats::kUserRecordSize, run);
  return true;
}

// An empty or blank slot of a damaged user file is nobody; taken over it would
// reach every site as a user without a name. A slot wiped to NUL bytes under
// a length that was left is as blank.
bool HasName(const ImportEntry& entry) {
  return entry.Name().find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos;
}

// A BBS name longer than the importer holds.
bool CutName(std::span<const std::uint8_t> record) {
  const std::size_t length =
      std::min<std::size_t>(record[formats::BbsUser::kNameOffset], formats::BbsUser::kNameMax);
  return length > kImportNameLength;
}

// Records [from, to) of USERS.BBS into a part of `users`, on the thread of
// that part, each user with the key drawn for his record. The main thread's
// part shows the progress (both parts go at the same pace).
struct BbsPart {
  int part = 0;
  std::int64_t from = 0, to = 0;
  std::int64_t nameless = 0;
};

void ReadBbsPart(platform::RecordFile& bbs, BbsPart& part, kit::PackedDate today,
                 const std::vector<kit::UserKey>& keys, ImportMerge& users, ImportRun* shown,
                 int parts) {
  bbs.Seek(part.from);
  platform::RecordScan reader(bbs, part.to - part.from);
  // Not Held(): the other thread's part grows meanwhile.
  const std::int64_t stored = static_cast<std::int64_t>(users.StoredCount());
  for (std::int64_t p = part.from; p < part.to; ++p) {
    if (shown != nullptr && BarTurn(p - part.from, part.to - part.from)) {
      shown->convertingBar.Draw(kit::ProgressCells(p - part.from, part.to - part.from));
      shown->memoryBar.Draw(MemoryBarLength(
          ImportMemoryNeeded(stored + (p - part.from + 1) * parts), shown->memoryAtStart));
    }
    const auto record = reader.Next().first<formats::kBbsUserSize>();
    ImportEntry entry = EntryFromBbsUserWithoutKey(record, today);
    entry.userKey = keys[static_cast<std::size_t>(p)];
    if (HasName(entry)) {
      users.PutBbsUser(part.part, static_cast<std::uint32_t>(p), entry, CutName(record));
    } else {
      ++part.nameless;
    }
  }
  users.SortPart(part.part);
}

// The second half of a large file is read and sorted beside the first, from
// a file of its own; one thread where the machine or the file is small.
std::int64_t ReadBbsUsers(platform::RecordFile& bbs, std::int64_t count, ImportRun& run) {
  const kit::PackedDate today = kit::Today();
  const bool twoParts = count >= kOneThreadBelow && std::thread::hardware_concurrency() >= 2;
  run.users.StartBbsUsers(static_cast<std::size_t>(count), twoParts);
  // Every record draws its key, named or not, in the order of the file, as
  // when one thread reads them all; drawn first, for both threads.
  std::vector<kit::UserKey> keys(static_cast<std::size_t>(count));
  for (kit::UserKey& key : keys) key = DrawStoredKey({});
  BbsPart first{.part = 0, .from = 0, .to = static_cast<std::int64_t>(run.users.PartStart(1))};
  BbsPart second{.part = 1, .from = first.to, .to = count};
  std::exception_ptr failure;
  std::thread helper;
  const auto readSecond = [&] {
    try {
      platform::RecordFile own;
      own.Assign(kUserFileNames[kUsersFile]);
      if (!own.Reset(formats::kBbsUserSize, platform::FileAccess::kReadOnly)) {
        throw platform::IoError(2, kUserFileNames[kUsersFile]);
      }
      ReadBbsPart(own, second, today, keys, run.users, nullptr, 2);
      own.Close();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  if (twoParts) {
    try {
      helper = std::thread(readSecond);
    } catch (const std::system_error&) {
      // No thread to be had: this one reads the second part after the first.
    }
  }
  ReadBbsPart(bbs, first, today, keys, run.users, &run, twoParts ? 2 : 1);
  if (helper.joinable()) {
    helper.join();
  } else if (second.from < second.to) {
    readSecond();
  }
  if (failure) std::rethrow_exception(failure);
  if (count > 0) run.convertingBar.Fill();
  return first.nameless + second.nameless;
}

void NoteWhatWasLeft(std::int64_t nameless, const ImportMerge::Taken& taken, ImportRun& run) {
  if (nameless > 0) {
    run.notes.push_back(std::to_string(nameless) + " records of " + kUserFileNames[kUsersFile] +
                        " without a name were left out.");
  }
  // The converter finds a user by the checksum of his whole name, and his
  // BBS holds it uncut.
  if (taken.cutNames > 0) {
    run.notes.push_back(std::to_string(taken.cutNames) + " names were cut to " +
                        std::to_string(kImportNameLength) +
                        " characters; PBTAVO won't find them at their BBS.");
  }
  // Most BBS users have no date, and the converter takes a user without one
  // as expired; the administrator had better hear it before compiling.
  if (taken.undated > 0) {
    run.notes.push_back(std::to_string(taken.undated) +
                        " users have no subscription date: PBTAVO gives them basic security");
    run.notes.push_back(
        "until given one in TAVOMGR (users list: F1 marks them, F2 sets the date).");
  }
}

// An existing USERS.NEW is emptied by putting an empty file in its place, so
// that nothing is ever truncated through a link of that name.
void CreateEmptyOutput() {
  platform::FileReplacement(kOutputTempName, kOutputName, formats::kUserRecordSize,
                            platform::NewFileMode::kPrivate)
      .Commit();
}

ImportMerge::Taken WriteOutput(ImportMerge& users) {
  platform::FileReplacement output(kOutputTempName, kOutputName, formats::kUserRecordSize,
                                   platform::NewFileMode::kPrivate);
  const bool large = static_cast<std::int64_t>(users.Held()) >= kOneThreadBelow;
  BlockWriter writer(output.File(), kRecordsPerBlock,
                     large ? BlockWriter::Writes::kBehind : BlockWriter::Writes::kHere);
  const ImportMerge::Taken taken = users.Merge([&writer](const ImportEntry& entry) {
    PutRecord(entry, writer.Append().first<formats::kUserRecordSize>());
  });
  writer.Flush();
  output.Commit();
  return taken;
}

void ShowResult(bool enoughMemory, const ImportRun& run) {
  platform::GotoXY(1, kResultRow);
  if (enoughMemory) {
    platform::WriteLn("Done!");
  } else {
    WriteRed("Sorry, not enough memory memory");
  }
  platform::WriteLn(std::to_string(run.importedCount) + " users were converted.");
  for (const std::string& note : run.notes) {
    kit::WriteColorText(kit::Fg(kYellow) + note);
    platform::WriteLn();
  }
}

int EndRun(int exitCode) {
  kit::SetCursorShape(8, 9);
  return exitCode;
}

}  // namespace

int RunImporter(const ImporterOptions& options) {
  kit::KitInit();
  platform::DisableCtrlBreak();
  platform::ClrScr();
  ImportRun run;
  run.memoryAtStart = options.freeMemory();
  DrawImportScreen(kit::UnpackBuildInfo(kit::BuildInfo()));

  // Read only while no administrator rewrites the database, and let go once read.
  platform::FileNameLock lock;
  if (lock.Lock(kUserDatabaseName, platform::LockMode::Shared, platform::kLockWaitMilliseconds) ==
      platform::LockResult::Busy) {
    platform::GotoXY(1, kResultRow);
    WriteRed("ERROR: USERS.TDB is in use by TAVOMGR; try again when it has ended.");
    return EndRun(1);
  }
  if (!ReadExistingDatabase(run)) {
    platform::GotoXY(1, kResultRow);
    WriteRed("ERROR: Can not open the file USERS.TDB.");
    platform::WriteLn(kUserDatabaseName + std::string(": ") +
                      Reason(platform::WhyNotOpenable(kUserDatabaseName, false)) +
                      "; move it away to start a database from USERS.BBS alone");
    return EndRun(1);
  }
  lock.Unlock();

  platform::GotoXY(1, kResultRow);
  try {
    CreateEmptyOutput();
  } catch (const platform::IoError&) {
    // The run-time error stays; this says where USERS.NEW could not go.
    WriteRed("ERROR: Can not write USERS.NEW here: the current directory must be writable");
    throw;
  }
  platform::RecordFile bbs;
  bbs.Assign(kUserFileNames[kUsersFile]);
  if (!bbs.Reset(formats::kBbsUserSize, platform::FileAccess::kReadOnly)) {
    WriteRed(platform::GetEntryKind(kUserFileNames[kUsersFile]) != platform::EntryKind::kNone
                 ? "ERROR: Can not open the file USERS.BBS."
                 : "ERROR: Can not find the file USERS.BBS.");
    platform::WriteLn(std::string(kUserFileNames[kUsersFile]) + ": " +
                      Reason(platform::WhyNotOpenable(kUserFileNames[kUsersFile], false)) +
                      "; copy the BBS's USERS.BBS (from its user files' directory) here");
    return EndRun(1);
  }
  NotePartialRecord(kUserFileNames[kUsersFile], formats::kBbsUserSize, run);

  const std::int64_t count = bbs.FileSize();
  run.recordsToHold += count;
  const bool enoughMemory = ImportMemoryNeeded(run.recordsToHold) <= run.memoryAtStart;
  if (enoughMemory) {
    const std::int64_t nameless = ReadBbsUsers(bbs, count, run);
    const ImportMerge::Taken taken = WriteOutput(run.users);
    run.importedCount = taken.users;
    NoteWhatWasLeft(nameless, taken, run);
  }
  run.users.Clear();
  ShowResult(enoughMemory, run);
  bbs.Close();
  return EndRun(enoughMemory ? 0 : 1);
}

}  // namespace importer
