#pragma once
// PBTAVO.UND: what the last complete run at a site changed, to take it back.
// The layout of PBTAVO.JNL (journal_format.h) under a magic of its own: the
// sizes the five user files had when the run began and the before-images of
// every batch, then one DONE part with when the run ended, the sizes it left,
// for each file the digest of every record the run rewrote or appended as it
// left it, and the previous bytes of the small files beside PBTAVO.CFG the
// run also changed with the digest of what it left in them. A run writes it
// whole under a temporary name and renames it into place, so it is always
// the previous run's or this one's.

#include <cstdint>
#include <string>
#include <vector>

#include "converter/journal_format.h"
#include "formats/bbs_user.h"
#include "platform/file_digest.h"
#include "platform/system.h"

namespace converter {

// Beside PBTAVO.CFG.
inline constexpr const char* kUndoFileName = "PBTAVO.UND";
inline constexpr const char* kUndoTempName = "PBTAVO.UNT";
// PBTAVO.UND renamed so once an undo has begun to change the files: the
// undo's journal. Putting its before-images back twice ends as once, so a
// pass that finds it finishes the undo.
inline constexpr const char* kUndoJournalName = "PBTAVO.UNJ";

// A small file beside PBTAVO.CFG as it was before the run.
struct UndoExtraFile {
  std::string name;  // its file name, without a directory
  bool existed = false;
  std::vector<std::uint8_t> bytes;
  // As the run left it.
  bool existsAfter = false;
  platform::RecordDigest after{};
};

// Records `record` (from 0) to `record + count` of a user file as the run
// left them: one record it rewrote, or a stretch of those it appended (the
// run's own users, checked together: a change among them names the first).
struct LeftRecord {
  std::int64_t record = 0;
  std::int64_t count = 1;
  platform::RecordDigest digest{};
};
// Appended records checked together.
inline constexpr std::int64_t kAppendedTogether = 256;
using LeftRecords = std::array<std::vector<LeftRecord>, formats::kUserFileCount>;

struct UndoRecord {
  std::vector<std::uint8_t> bytes;  // the file, which the entries point into
  journal::Contents before;
  journal::FileSizes sizesAfter{};
  platform::DateTime ranAt;
  LeftRecords left;
  std::vector<UndoExtraFile> extras;
};

// The DONE part's payload.
std::vector<std::uint8_t> UndoDoneBytes(const platform::DateTime& ranAt,
                                        const journal::FileSizes& sizesAfter,
                                        const LeftRecords& left,
                                        const std::vector<UndoExtraFile>& extras);

// Bytes of a user file a before-image covers.
struct TouchedRange {
  std::size_t file = 0;
  std::int64_t offset = 0, length = 0;
};
std::vector<TouchedRange> RangesOf(const std::vector<journal::Entry>& entries);

// The records of file `file` that an undo of the run puts back or removes,
// ascending and without digests: one for each record its before-images cover,
// then the records it appended (from `sizesBefore` to `sizesAfter`, the one
// the first append went over included) by kAppendedTogether.
std::vector<LeftRecord> RecordsTouched(const std::vector<TouchedRange>& ranges,
                                       const journal::FileSizes& sizesBefore,
                                       const journal::FileSizes& sizesAfter, std::size_t file);
// Their digests as the file of DOS name `name` holds them now.
std::vector<platform::RecordDigest> DigestsNow(const std::string& name, std::size_t file,
                                               const std::vector<LeftRecord>& records);

// The digests of what the files and the extra files hold now where the run
// left `record`'s: empty when all is as the run left it, else the line that
// refuses the undo, naming the file and the first user concerned.
std::string ChangedSinceTheRun(const UndoRecord& record);
// The digest of a small file beside PBTAVO.CFG as it is now; false when
// there is none.
bool DigestOfExtraFile(const std::string& fileName, platform::RecordDigest& digest);

// False when the file is not a whole undo file. Throws IoError when it cannot
// be read.
bool ReadUndoFile(const std::string& dosName, UndoRecord& record);

// An extra file's previous bytes as a part of their own (tag XTRA), written
// to PBTAVO.UNT before the run writes the file.
std::vector<std::uint8_t> UndoExtraBytes(const UndoExtraFile& extra);
// PBTAVO.UNT as a run left it: its header, the before-images and the extra
// files' previous bytes it holds so far, and `complete` when the DONE part
// is there too (the run was through). False when not even the header is
// whole: the run wrote nothing under it.
bool ReadBegunUndo(const std::string& dosName, UndoRecord& record, bool& complete);

// What an undo of the run does: the users it removes (those the run added)
// and the known users whose records it restores.
std::int64_t UsersRemoved(const UndoRecord& record);
std::int64_t UsersRestored(const UndoRecord& record);

// The five files and the extra files put back as the run found them, all of
// it synced; kMismatch, with nothing changed, when the files are not those
// the record was made of. Doing it again ends the same.
journal::PutBack PutBackRun(const UndoRecord& record);

}  // namespace converter
