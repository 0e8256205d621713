/*
 * Builds and reads the undo file of a converter run, and uses it to check and take back that run.
 * RecordsTouched and DigestsNow work out which records the run changed and what they hold, and
 * UndoDoneBytes packs that with the sizes and extra files into the closing part. Reading goes in
 * file order: header, before-images, extra parts, then the closing part, all into one UndoRecord
 * whose entries point into its own bytes. ChangedSinceTheRun compares the disk with that record
 * and has to come before PutBackRun, which does not repeat the comparison.
 */
#include "converter/undo_file.h"

#include <algorithm>
#include <set>

#include "converter/dos_names.h"
#include "kit/refusal.h"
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
constexpr std::string_view kExtraTag = "XTRA";
// The temporary file an extra file's previous bytes are written to.
constexpr const char* kExtraTempName = "PBTAVOUX.TMP";

void PutText(std::vector<std::uint8_t>& out, std::string_view text, int lengthBytes) {
  Put(out, text.size(), lengthBytes);
  out.insert(out.end(), text.begin(), text.end());
}

// An empty span leaves the digest all zero instead of reporting anything, so callers have to look
// at the reader's failed() before they use the result.
platform::RecordDigest TakeDigest(journal::Reader& in) {
  platform::RecordDigest digest{};
  std::span<const std::uint8_t> bytes = in.Take(digest.size());
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), digest.begin());
  return digest;
}

// Mirrors UndoDoneBytes field by field: a change of order or width in one needs the same change in
// the other. Most reads go unchecked, and failed() at the end covers them. On false, `record` may
// be partly filled and must not be used.
bool ReadDone(journal::Reader& in, UndoRecord& record) {
  std::optional<std::span<const std::uint8_t>> payload = journal::ReadPart(in, kDoneTag);
  if (!payload) return false;
  journal::Reader done(*payload);
  platform::DateTime& at = record.ranAt;
  at.year = int(done.Get(2));
  at.month = int(done.Get(1));
  at.day = int(done.Get(1));
  at.hour = int(done.Get(1));
  at.minute = int(done.Get(1));
  for (std::int64_t& size : record.sizesAfter) size = std::int64_t(done.Get(8));
  for (std::vector<LeftRecord>& left : record.left) {
    // The cap keeps the multiplication from wrapping: a damaged count of 2^59 times 32 would be
    // 2^64, which wraps to 0 and would pass the test, and resize would then ask for 2^59 elements.
    // Capped at 2^40, the product is 2^45.
    const std::uint64_t n = done.Get(8);
    // Each takes 32 bytes: a count beyond what is left is damage.
    if (!done.Has(std::size_t(std::min<std::uint64_t>(n, std::uint64_t(1) << 40) * 32))) {
      return false;
    }
    left.resize(std::size_t(n));
    for (LeftRecord& r : left) {
      r.record = std::int64_t(done.Get(8));
      r.count = std::int64_t(done.Get(8));
      r.digest = TakeDigest(done);
    }
  }
  // Testing failed() here ends the loop early when a damaged count, up to 65535, promises more
  // extra files than there are bytes.
  for (std::uint64_t n = done.Get(2); n > 0 && !done.failed(); --n) {
    UndoExtraFile extra;
    std::span<const std::uint8_t> name = done.Take(std::size_t(done.Get(2)));
    extra.name.assign(name.begin(), name.end());
    extra.existed = done.Get(1) != 0;
    std::span<const std::uint8_t> bytes = done.Take(std::size_t(done.Get(4)));
    extra.bytes.assign(bytes.begin(), bytes.end());
    extra.existsAfter = done.Get(1) != 0;
    extra.after = TakeDigest(done);
    record.extras.push_back(std::move(extra));
  }
  // Leftover bytes count as damage too, since they mean the payload was not laid out as read here.
  return !done.failed() && done.AtEnd();
}

std::string ChangedSinceRun(const std::string& what) {
  // Within the screen's 80 columns with a file name and a number of six digits.
  return kit::Refusal(what + " since the run; it cannot be undone").Said("ERROR: ");
}

// Can be repeated: a file the run created is removed, or left alone if already gone, and one that
// existed before is replaced by the same bytes each time.
void PutBackExtra(const UndoExtraFile& extra) {
  const std::string name = platform::ProgramDirectory() + extra.name;
  if (!extra.existed) {
    if (platform::GetEntryKind(name) == platform::EntryKind::kNone) return;
    platform::RecordFile file;
    file.Assign(name);
    file.Erase();
    platform::SyncDirectoryOf(name);
    return;
  }
  platform::FileReplacement previous(platform::ProgramDirectory() + kExtraTempName, name, 1);
  // A file that existed but was empty skips the write and still reaches Commit, so it comes back
  // as an empty file and not as a missing one.
  if (!extra.bytes.empty()) previous.File().WriteBlock(extra.bytes);
  previous.Commit();
}

}  // namespace

// Returns the part with its tag, ready to append to the file. The widths set the limits: 65535
// extra files, 65535 bytes for a name and 4 bytes for the length of an extra file's contents.
std::vector<std::uint8_t> UndoDoneBytes(const platform::DateTime& ranAt,
                                        const journal::FileSizes& sizesAfter,
                                        const LeftRecords& left,
                                        const std::vector<UndoExtraFile>& extras) {
  std::vector<std::uint8_t> payload;
  Put(payload, std::uint64_t(ranAt.year), 2);
  for (int n : {ranAt.month, ranAt.day, ranAt.hour, ranAt.minute})
    Put(payload, std::uint64_t(n), 1);
  for (std::int64_t size : sizesAfter) Put(payload, std::uint64_t(size), 8);
  for (const std::vector<LeftRecord>& records : left) {
    Put(payload, records.size(), 8);
    for (const LeftRecord& r : records) {
      Put(payload, std::uint64_t(r.record), 8);
      Put(payload, std::uint64_t(r.count), 8);
      payload.insert(payload.end(), r.digest.begin(), r.digest.end());
    }
  }
  Put(payload, extras.size(), 2);
  for (const UndoExtraFile& extra : extras) {
    PutText(payload, extra.name, 2);
    Put(payload, extra.existed ? 1 : 0, 1);
    Put(payload, extra.bytes.size(), 4);
    payload.insert(payload.end(), extra.bytes.begin(), extra.bytes.end());
    Put(payload, extra.existsAfter ? 1 : 0, 1);
    payload.insert(payload.end(), extra.after.begin(), extra.after.end());
  }
  std::vector<std::uint8_t> part;
  journal::PutPart(part, kDoneTag, payload);
  return part;
}

std::vector<TouchedRange> RangesOf(const std::vector<journal::Entry>& entries) {
  std::vector<TouchedRange> ranges;
  ranges.reserve(entries.size());
  for (const journal::Entry& e : entries) {
    ranges.push_back({e.file, e.offset, std::int64_t(e.bytes.size())});
  }
  return ranges;
}

// With 100-byte records, a file grown from 1050 to 1320 bytes has its tail at record 10 and its
// end at 14. A before-image of 100 bytes at offset 250 gives records 2 and 3, one entry each, and
// the appended records 10 to 13 make one entry with count 4.
std::vector<LeftRecord> RecordsTouched(const std::vector<TouchedRange>& ranges,
                                       const journal::FileSizes& sizesBefore,
                                       const journal::FileSizes& sizesAfter, std::size_t file) {
  const auto size = std::int64_t(kUserFileRecordSizes[file]);
  // The tail from the record the first append went over (a partial one at
  // the end included) to the end the run left.
  const std::int64_t tail = sizesBefore[file] / size;
  // Rounded up, so that a partial record at the end is covered as well.
  const std::int64_t end = (sizesAfter[file] + size - 1) / size;
  std::vector<std::int64_t> rewritten;
  for (const TouchedRange& range : ranges) {
    if (range.file != file || range.length <= 0) continue;
    // Stops below the tail: records from there on belong to the appended stretches and would
    // otherwise be listed twice.
    for (std::int64_t r = range.offset / size;
         r <= (range.offset + range.length - 1) / size && r < tail; ++r) {
      rewritten.push_back(r);
    }
  }
  // Several before-images can cover the same record, and unique drops only neighbouring
  // duplicates, so the sort has to come first.
  std::sort(rewritten.begin(), rewritten.end());
  rewritten.erase(std::unique(rewritten.begin(), rewritten.end()), rewritten.end());
  std::vector<LeftRecord> records;
  records.reserve(rewritten.size() + std::size_t((end - tail) / kAppendedTogether + 1));
  for (const std::int64_t r : rewritten) records.push_back({r, 1, {}});
  // 600 appended records starting at record 10 become stretches of 256 at 10, 256 at 266 and 88 at
  // 522.
  for (std::int64_t r = tail; r < end; r += kAppendedTogether) {
    records.push_back({r, std::min(kAppendedTogether, end - r), {}});
  }
  return records;
}

// The digests are matched to `records` by index, so the stretches must keep that order.
std::vector<platform::RecordDigest> DigestsNow(const std::string& name, std::size_t file,
                                               const std::vector<LeftRecord>& records) {
  const auto size = std::int64_t(kUserFileRecordSizes[file]);
  std::vector<platform::Stretch> stretches;
  stretches.reserve(records.size());
  for (const LeftRecord& r : records) stretches.push_back({r.record * size, r.count * size});
  return platform::DigestOfStretches(name, stretches);
}

// `digest` is set only when true is returned. The whole file is read into memory, which suits
// small files only.
bool DigestOfExtraFile(const std::string& fileName, platform::RecordDigest& digest) {
  platform::RecordFile file;
  file.Assign(platform::ProgramDirectory() + fileName);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) return false;
  std::vector<std::uint8_t> bytes(std::size_t(file.ByteSize()));
  file.ReadBlock(bytes);
  file.Close();
  digest = platform::DigestOfBytes(bytes);
  return true;
}

// Stops at the first difference, user files before extra files. Only records listed in `left` are
// compared, so a change to another record that keeps the file's size does not refuse the undo.
// Once an undo has begun to write, the files no longer match, so this belongs before it.
std::string ChangedSinceTheRun(const UndoRecord& record) {
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    const std::string name = InDirectory(record.before.directory, kUserFileNames[i]);
    const auto size = std::int64_t(kUserFileRecordSizes[i]);
    platform::RecordFile file;
    file.Assign(name);
    if (!file.Reset(1, platform::FileAccess::kReadOnly)) {
      return ChangedSinceRun(std::string(kUserFileNames[i]) + " is gone or unreadable");
    }
    const std::int64_t now = file.ByteSize();
    file.Close();
    const std::int64_t after = record.sizesAfter[i];
    // Sizes are settled before any digest is taken. Users are numbered from 1: with 100-byte
    // records and 1000 bytes left by the run, the first added user is 11, while a file cut to 950
    // bytes names user 10, the first one no longer whole.
    if (now > after) {
      return ChangedSinceRun(std::string(kUserFileNames[i]) + " grew by user " +
                             std::to_string(after / size + 1));
    }
    if (now < after) {
      return ChangedSinceRun(std::string(kUserFileNames[i]) + " cut at user " +
                             std::to_string(now / size + 1));
    }
    const std::vector<LeftRecord>& left = record.left[i];
    const std::vector<platform::RecordDigest> digests = DigestsNow(name, i, left);
    for (std::size_t k = 0; k < left.size(); ++k) {
      if (digests[k] == left[k].digest) continue;
      const std::string first = std::to_string(left[k].record + 1);
      // Its own users the run checks together: the first of them is named.
      return ChangedSinceRun(std::string(kUserFileNames[i]) +
                             (left[k].count == 1 ? " user " + first : " new users " + first + "+") +
                             " changed");
    }
  }
  for (const UndoExtraFile& extra : record.extras) {
    platform::RecordDigest now{};
    const bool exists = DigestOfExtraFile(extra.name, now);
    // The digests count only when the file exists; one that was absent after the run and is still
    // absent passes.
    if (exists != extra.existsAfter || (exists && now != extra.after)) {
      return ChangedSinceRun(extra.name + " changed");
    }
  }
  return {};
}

// Holds the same leading fields as an extra file in DONE, but not its state after the run, which
// is unknown while the file is still to be written.
std::vector<std::uint8_t> UndoExtraBytes(const UndoExtraFile& extra) {
  std::vector<std::uint8_t> payload;
  PutText(payload, extra.name, 2);
  Put(payload, extra.existed ? 1 : 0, 1);
  Put(payload, extra.bytes.size(), 4);
  payload.insert(payload.end(), extra.bytes.begin(), extra.bytes.end());
  std::vector<std::uint8_t> part;
  journal::PutPart(part, kExtraTag, payload);
  return part;
}

namespace {

// The undo file of DOS name `dosName` read whole into `record.bytes`, the
// rest of `record` emptied; a reader at its start.
journal::Reader ReadWhole(const std::string& dosName, UndoRecord& record) {
  platform::RecordFile file;
  file.Assign(dosName);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) {
    throw platform::IoError(platform::kAccessDenied, platform::HostPath(dosName));
  }
  // The entries read later point into these bytes, so `bytes` must not be resized or reassigned
  // while they are in use, and a copy of the record has entries that still point into the
  // original.
  record = {};
  record.bytes.resize(std::size_t(file.FileSize()));
  file.ReadBlock(record.bytes);
  file.Close();
  return journal::Reader(record.bytes);
}

// The undo's header and the run's notes; false when it is no undo file.
bool ReadHeaderAndNotes(journal::Reader& in, UndoRecord& record) {
  if (!journal::ReadHeader(in, journal::kUndoMagic, record.before)) return false;
  // Gathers entries until no further notes can be read. The callers then look for XTRA and DONE
  // from the position where this stops.
  while (journal::ReadNotes(in, record.before.entries)) {
  }
  return true;
}

}  // namespace

// Tolerates a file that breaks off: whatever was read whole is kept, and only a bad header gives
// false. The extras have no state after the run, so the record can serve PutBackRun but not
// ChangedSinceTheRun.
bool ReadBegunUndo(const std::string& dosName, UndoRecord& record, bool& complete) {
  complete = false;
  journal::Reader in = ReadWhole(dosName, record);
  if (!ReadHeaderAndNotes(in, record)) return false;
  while (std::optional<std::span<const std::uint8_t>> payload = journal::ReadPart(in, kExtraTag)) {
    journal::Reader part(*payload);
    UndoExtraFile extra;
    std::span<const std::uint8_t> name = part.Take(std::size_t(part.Get(2)));
    extra.name.assign(name.begin(), name.end());
    extra.existed = part.Get(1) != 0;
    std::span<const std::uint8_t> bytes = part.Take(std::size_t(part.Get(4)));
    extra.bytes.assign(bytes.begin(), bytes.end());
    if (part.failed()) break;
    record.extras.push_back(std::move(extra));
  }
  // DONE is read into a separate record because it lists the extra files again: reading into
  // `record` would double them, and a torn DONE would leave half-read fields there. Even when
  // `complete` is true, the sizes after the run, its time and the digests in `record` stay unset.
  UndoRecord done;
  done.before = record.before;
  complete = ReadDone(in, done);
  return true;
}

bool ReadUndoFile(const std::string& dosName, UndoRecord& record) {
  journal::Reader in = ReadWhole(dosName, record);
  if (!ReadHeaderAndNotes(in, record)) return false;
  // The extra files' parts written as the run went are in DONE again.
  while (journal::ReadPart(in, kExtraTag)) {
  }
  return ReadDone(in, record) && in.AtEnd();
}

// Counts whole records only: with 100-byte records, growth from 1050 to 1350 bytes is 13 less 10,
// so 3 users. A file that did not grow gives 0.
std::int64_t UsersRemoved(const UndoRecord& record) {
  const std::int64_t size = std::int64_t(kUserFileRecordSizes[kUsersFile]);
  return std::max<std::int64_t>(
      record.sizesAfter[kUsersFile] / size - record.before.sizes[kUsersFile] / size, 0);
}

std::int64_t UsersRestored(const UndoRecord& record) {
  // A set, because both files index users by record number: before-images of records 4 and 5 in
  // one and 5 in the other make 2 users, not 3.
  std::set<std::int64_t> records;
  for (const journal::Entry& e : record.before.entries) {
    if (e.file != kUsersFile && e.file != kPbUsersFile) continue;
    const std::int64_t size = std::int64_t(kUserFileRecordSizes[e.file]);
    const std::int64_t first = e.offset / size;
    const std::int64_t last = (e.offset + std::int64_t(e.bytes.size()) - 1) / size;
    // The bound leaves out a partial record at the old end, which is no known user.
    for (std::int64_t r = first; r <= last && r < record.before.sizes[e.file] / size; ++r) {
      records.insert(r);
    }
  }
  return std::int64_t(records.size());
}

// The user files go first, so a mismatch returns before any extra file is touched. Uses only
// `before` and `extras`, which ReadBegunUndo fills as well.
journal::PutBack PutBackRun(const UndoRecord& record) {
  if (journal::PutBackBeforeImages(record.before) == journal::PutBack::kMismatch) {
    return journal::PutBack::kMismatch;
  }
  for (const UndoExtraFile& extra : record.extras) PutBackExtra(extra);
  return journal::PutBack::kDone;
}

}  // namespace converter
