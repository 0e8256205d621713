#pragma once
// PBTAVO.UND: what the last complete run at a site changed, to take it back.
// The layout of PBTAVO.JNL (journal_format.h) under a magic of its own: the
// sizes the five user files had when the run began and the before-images of
// every batch, then one DONE part with when the run ended, the sizes it left,
// a digest of the five files as it left them, and the previous bytes of the
// small files beside PBTAVO.CFG the run also changed. A run writes it whole
// under a temporary name and renames it into place, so it is always the
// previous run's or this one's.

#include <cstdint>
#include <string>
#include <vector>

#include "converter/journal_format.h"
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
};

struct UndoRecord {
  std::vector<std::uint8_t> bytes;  // the file, which the entries point into
  journal::Contents before;
  journal::FileSizes sizesAfter{};
  platform::DateTime ranAt;
  platform::FileDigest digest{};
  std::vector<UndoExtraFile> extras;
};

// The DONE part's payload.
std::vector<std::uint8_t> UndoDoneBytes(const platform::DateTime& ranAt,
                                        const journal::FileSizes& sizesAfter,
                                        const platform::FileDigest& digest,
                                        const std::vector<UndoExtraFile>& extras);

// False when the file is not a whole undo file. Throws IoError when it cannot
// be read.
bool ReadUndoFile(const std::string& dosName, UndoRecord& record);

// The DOS names the digest covers: the five user files of `userFilesPath`,
// then the extra files of `extraNames` beside PBTAVO.CFG.
std::vector<std::string> DigestedFiles(const std::string& userFilesPath,
                                       const std::vector<std::string>& extraNames);
std::vector<std::string> ExtraNames(const UndoRecord& record);

// What an undo of the run does: the users it removes (those the run added)
// and the known users whose records it restores.
std::int64_t UsersRemoved(const UndoRecord& record);
std::int64_t UsersRestored(const UndoRecord& record);

// "DD-MM-YYYY HH:MM" (in the kit's date order) of the run's end.
std::string RanAtText(const platform::DateTime& ranAt);

// The five files and the extra files put back as the run found them, all of
// it synced; kMismatch, with nothing changed, when the files are not those
// the record was made of. Doing it again ends the same.
journal::PutBack PutBackRun(const UndoRecord& record);

}  // namespace converter
