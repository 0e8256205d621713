/*
 * Writes and reads the closing part of the undo file and puts a run's changes back. UndoDoneBytes
 * and ReadDone are mirror images: a field added, moved or widened in one must change in the other.
 * ReadUndoFile fills an UndoRecord, from which the counting functions and RanAtText describe the
 * undo and PutBackRun carries it out. The record's entries point into its own bytes, so that
 * buffer must stay alive and unresized while they are used.
 */
#include "converter/undo_file.h"

#include <cstdio>
#include <set>

#include "converter/dos_names.h"
#include "kit/text_dates.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace converter {

using formats::kPbUsersFile;
using formats::kUserFileCount;
using formats::kUserFileNames;
using formats::kUserFileRecordSizes;
using formats::kUsersFile;
using journal::Put;

namespace {

constexpr std::string_view kDoneTag = "DONE";
// The temporary file an extra file's previous bytes are written to.
constexpr const char* kExtraTempName = "PBTAVOUX.TMP";

// The length goes first, in lengthBytes bytes, so the text must be short enough for it: at most
// 65535 bytes with the 2 used here.
void PutText(std::vector<std::uint8_t>& out, std::string_view text, int lengthBytes) {
  Put(out, text.size(), lengthBytes);
  out.insert(out.end(), text.begin(), text.end());
}

bool ReadDone(journal::Reader& in, UndoRecord& record) {
  std::optional<std::span<const std::uint8_t>> payload = journal::ReadPart(in, kDoneTag);
  if (!payload) return false;
  // A reader over the payload alone, so a wrong length inside it cannot run on into whatever
  // follows the part.
  journal::Reader done(*payload);
  platform::DateTime& at = record.ranAt;
  at.year = int(done.Get(2));
  at.month = int(done.Get(1));
  at.day = int(done.Get(1));
  at.hour = int(done.Get(1));
  at.minute = int(done.Get(1));
  for (std::int64_t& size : record.sizesAfter) size = std::int64_t(done.Get(8));
  std::span<const std::uint8_t> digest = done.Take(record.digest.size());
  if (!digest.empty()) std::copy(digest.begin(), digest.end(), record.digest.begin());
  // The count comes from the file and can be as high as 65535; stopping at the first failure keeps
  // a cut-off payload from adding that many empty extras.
  for (std::uint64_t n = done.Get(2); n > 0 && !done.failed(); --n) {
    UndoExtraFile extra;
    std::span<const std::uint8_t> name = done.Take(std::size_t(done.Get(2)));
    extra.name.assign(name.begin(), name.end());
    extra.existed = done.Get(1) != 0;
    std::span<const std::uint8_t> bytes = done.Take(std::size_t(done.Get(4)));
    extra.bytes.assign(bytes.begin(), bytes.end());
    record.extras.push_back(std::move(extra));
  }
  // Bytes left over count as damage just as missing ones do.
  return !done.failed() && done.AtEnd();
}

void PutBackExtra(const UndoExtraFile& extra) {
  const std::string name = platform::ProgramDirectory() + extra.name;
  if (!extra.existed) {
    // Already gone, as when an interrupted undo is done again: nothing to erase, and no error.
    if (platform::GetEntryKind(name) == platform::EntryKind::kNone) return;
    platform::RecordFile file;
    file.Assign(name);
    file.Erase();
    // Makes the removal itself last through a power failure.
    platform::SyncDirectoryOf(name);
    return;
  }
  platform::FileReplacement previous(platform::ProgramDirectory() + kExtraTempName, name, 1);
  // A file that existed but was empty is still replaced, by an empty one.
  if (!extra.bytes.empty()) previous.File().WriteBlock(extra.bytes);
  previous.Commit();
}

}  // namespace

std::vector<std::uint8_t> UndoDoneBytes(const platform::DateTime& ranAt,
                                        const journal::FileSizes& sizesAfter,
                                        const platform::FileDigest& digest,
                                        const std::vector<UndoExtraFile>& extras) {
  std::vector<std::uint8_t> payload;
  Put(payload, std::uint64_t(ranAt.year), 2);
  for (int n : {ranAt.month, ranAt.day, ranAt.hour, ranAt.minute})
    Put(payload, std::uint64_t(n), 1);
  for (std::int64_t size : sizesAfter) Put(payload, std::uint64_t(size), 8);
  payload.insert(payload.end(), digest.begin(), digest.end());
  Put(payload, extras.size(), 2);
  for (const UndoExtraFile& extra : extras) {
    PutText(payload, extra.name, 2);
    // Tells a file that was empty from one that was absent; both have zero bytes.
    Put(payload, extra.existed ? 1 : 0, 1);
    Put(payload, extra.bytes.size(), 4);
    payload.insert(payload.end(), extra.bytes.begin(), extra.bytes.end());
  }
  std::vector<std::uint8_t> part;
  journal::PutPart(part, kDoneTag, payload);
  return part;
}

bool ReadUndoFile(const std::string& dosName, UndoRecord& record) {
  platform::RecordFile file;
  file.Assign(dosName);
  // A file that cannot be opened throws, whereas one that opens but does not parse returns false.
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) {
    throw platform::IoError(platform::kAccessDenied, platform::HostPath(dosName));
  }
  record = {};
  // Filled before parsing starts, since the entries will point into it.
  record.bytes.resize(std::size_t(file.FileSize()));
  file.ReadBlock(record.bytes);
  file.Close();
  journal::Reader in(record.bytes);
  if (!journal::ReadHeader(in, journal::kUndoMagic, record.before)) return false;
  // Gathers the entries of one batch after another and stops at the first part that is not a
  // batch, which then has to be DONE.
  while (journal::ReadNotes(in, record.before.entries)) {
  }
  return ReadDone(in, record) && in.AtEnd();
}

std::vector<std::string> DigestedFiles(const std::string& userFilesPath,
                                       const std::vector<std::string>& extraNames) {
  std::vector<std::string> names;
  names.reserve(std::size(kUserFileNames) + extraNames.size());
  for (const char* name : kUserFileNames) names.push_back(InDirectory(userFilesPath, name));
  for (const std::string& name : extraNames) names.push_back(platform::ProgramDirectory() + name);
  return names;
}

std::vector<std::string> ExtraNames(const UndoRecord& record) {
  std::vector<std::string> names;
  for (const UndoExtraFile& extra : record.extras) names.push_back(extra.name);
  return names;
}

std::int64_t UsersRemoved(const UndoRecord& record) {
  const std::int64_t size = std::int64_t(kUserFileRecordSizes[kUsersFile]);
  // Whole records only: a partial one at the end of either size is dropped by the division. 100
  // users before and 103 after give 3; a file that did not grow gives 0.
  return std::max<std::int64_t>(
      record.sizesAfter[kUsersFile] / size - record.before.sizes[kUsersFile] / size, 0);
}

std::int64_t UsersRestored(const UndoRecord& record) {
  // A set, because record r of both files belongs to the same user, and a user changed in both, or
  // in several batches, counts once.
  std::set<std::int64_t> records;
  for (const journal::Entry& e : record.before.entries) {
    if (e.file != kUsersFile && e.file != kPbUsersFile) continue;
    const std::int64_t size = std::int64_t(kUserFileRecordSizes[e.file]);
    const std::int64_t first = e.offset / size;
    // The record of the entry's last byte. With records of 100 bytes, offset 200 and 100 bytes
    // give 299 / 100 = 2, so just record 2; without the - 1, record 3 would be counted as well.
    const std::int64_t last = (e.offset + std::int64_t(e.bytes.size()) - 1) / size;
    // Records past the old end belong to users the run added, which UsersRemoved counts.
    for (std::int64_t r = first; r <= last && r < record.before.sizes[e.file] / size; ++r) {
      records.insert(r);
    }
  }
  return std::int64_t(records.size());
}

std::string RanAtText(const platform::DateTime& ranAt) {
  // Month first, as SwapDateOrder is handed it: 5 March 2024 at 9:07 gives "03-05-2024" and
  // "09:07", and only the date goes through the swap.
  char text[32];
  (void)std::snprintf(text, sizeof text, "%02d-%02d-%04d", ranAt.month, ranAt.day, ranAt.year);
  char time[16];
  (void)std::snprintf(time, sizeof time, "%02d:%02d", ranAt.hour, ranAt.minute);
  return kit::SwapDateOrder(text) + " " + time;
}

journal::PutBack PutBackRun(const UndoRecord& record) {
  // The user files come first because this step can still refuse with nothing changed; extras put
  // back before it would stay changed after a mismatch.
  if (journal::PutBackBeforeImages(record.before) == journal::PutBack::kMismatch) {
    return journal::PutBack::kMismatch;
  }
  for (const UndoExtraFile& extra : record.extras) PutBackExtra(extra);
  return journal::PutBack::kDone;
}

}  // namespace converter
