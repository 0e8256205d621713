#include "converter/batch_journal.h"

#include <cstring>

#include "converter/dos_names.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace converter {

using formats::kUserFileCount;
using formats::kUserFileNames;

// The journal is a header and groups of before-images, each part with a
// checksum of its own. Numbers are little-endian.
//   header: "PBTAVOJ1", u16 length and bytes of the user files' directory,
//           i64 byte size of each of the five files, u64 checksum
//   group:  "NOTE", u32 length of the entries, the entries, u64 checksum
//           of the length and the entries
//   entry:  u8 file, i64 offset, u16 length, the bytes
// Each part is synced before any change it stands for reaches the files, so
// a part that is cut short, or whose checksum fails, came after the last
// change to them and is ignored with all that follows it; a journal without a
// whole header stands for a batch that never wrote anything.
namespace {

constexpr char kMagic[] = "PBTAVOJ1";
constexpr char kGroupTag[] = "NOTE\0\0\0";
constexpr std::size_t kGroupHead = 8;  // the tag and the length

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  std::size_t at = out.size();
  out.resize(at + std::size_t(bytes));
  for (int i = 0; i < bytes; ++i) out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// Tells a part cut short or never written from a whole one; nobody forges a
// journal who could not as well change the user files themselves. Eight bytes
// at a time, since a batch notes megabytes.
std::uint64_t Checksum(const std::uint8_t* data, std::size_t n) {
  std::uint64_t h = 0xCBF29CE484222325u ^ n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * 0x100000001B3u;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ data[i]) * 0x100000001B3u;
  return h ^ (h >> 32);
}

// Reads numbers and bytes from a journal's bytes; any read beyond the end
// makes it fail, and everything read after that is zero.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Get(int n) {
    if (!Has(std::size_t(n))) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < n; ++i) value |= std::uint64_t(bytes_[at_ + std::size_t(i)]) << (8 * i);
    at_ += std::size_t(n);
    return value;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (!Has(n)) return {};
    std::span<const std::uint8_t> part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  bool Has(std::size_t n) {
    if (failed_ || bytes_.size() - at_ < n) failed_ = true;
    return !failed_;
  }
  bool failed() const { return failed_; }
  std::size_t at() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

struct Entry {
  std::size_t file;
  std::int64_t offset;
  std::span<const std::uint8_t> bytes;
};

struct Contents {
  std::string directory;
  std::array<std::int64_t, kUserFileCount> sizes{};
  std::vector<Entry> entries;  // in the order they were noted
};

bool ReadHeader(Reader& in, Contents& contents) {
  std::span<const std::uint8_t> magic = in.Take(sizeof kMagic - 1);
  if (in.failed() || std::memcmp(magic.data(), kMagic, magic.size()) != 0) return false;
  std::span<const std::uint8_t> directory = in.Take(std::size_t(in.Get(2)));
  for (std::int64_t& size : contents.sizes) size = std::int64_t(in.Get(8));
  std::size_t end = in.at();
  std::uint64_t sum = in.Get(8);
  if (in.failed()) return false;
  // The header begins at byte 0 of the journal.
  if (sum != Checksum(magic.data(), end)) return false;
  contents.directory.assign(directory.begin(), directory.end());
  for (std::int64_t size : contents.sizes) {
    if (size < 0) return false;
  }
  return true;
}

// The entries of one whole group; false at a group cut short or damaged.
bool ReadGroup(Reader& in, std::vector<Entry>& entries) {
  std::span<const std::uint8_t> tag = in.Take(4);
  if (in.failed() || std::memcmp(tag.data(), kGroupTag, tag.size()) != 0) return false;
  std::span<const std::uint8_t> length = in.Take(4);
  std::size_t n = length.empty() ? 0 : std::size_t(Reader(length).Get(4));
  std::span<const std::uint8_t> payload = in.Take(n);
  std::uint64_t sum = in.Get(8);
  if (in.failed()) return false;
  // The length and the entries lie together in the journal.
  if (sum != Checksum(length.data(), length.size() + payload.size())) return false;
  Reader group(payload);
  std::vector<Entry> found;
  while (group.at() < payload.size()) {
    Entry e;
    e.file = std::size_t(group.Get(1));
    e.offset = std::int64_t(group.Get(8));
    e.bytes = group.Take(std::size_t(group.Get(2)));
    if (group.failed() || e.file >= kUserFileCount || e.offset < 0) return false;
    found.push_back(e);
  }
  entries.insert(entries.end(), found.begin(), found.end());
  return true;
}

void RemoveJournal(platform::RecordFile& journal) {
  journal.Erase();
  platform::SyncDirectoryOf(journal.Name());
}

}  // namespace

void BatchJournal::Attach(const std::string& journalName, const std::string& directory,
                          std::array<platform::RecordFile*, kUserFileCount> files) {
  name_ = journalName;
  directory_ = directory;
  files_ = files;
  begun_ = false;
  notes_.clear();
}

void BatchJournal::Begin() {
  if (begun_) return;
  std::vector<std::uint8_t> header(kMagic, kMagic + sizeof kMagic - 1);
  Put(header, directory_.size(), 2);
  header.insert(header.end(), directory_.begin(), directory_.end());
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    platform::RecordFile& file = *files_[i];
    std::int64_t size = file.ByteSize();
    Put(header, std::uint64_t(size), 8);
    // The first record appended goes over a partial record at the end.
    std::int64_t whole = file.FileSize() * std::int64_t(file.RecordSize());
    if (size > whole) {
      platform::RecordFile bytes;
      bytes.Assign(file.Name());
      if (!bytes.Reset(1)) throw platform::IoError(platform::kFileNotFound, file.Name());
      std::vector<std::uint8_t> tail(std::size_t(size - whole));
      bytes.Seek(whole);
      bytes.ReadBlock(tail);
      bytes.Close();
      Note(i, whole, tail);
    }
  }
  Put(header, Checksum(header.data(), header.size()), 8);
  journal_.Assign(name_);
  journal_.CreatePrivate(1);
  created_ = true;
  journal_.WriteBlock(header);
  WriteNotes();
  journal_.Sync();
  platform::SyncDirectoryOf(name_);
  begun_ = true;
}

void BatchJournal::Note(std::size_t file, std::int64_t offset,
                        std::span<const std::uint8_t> before) {
  // The group is built in place: its tag and length go first.
  if (notes_.empty()) notes_.assign(kGroupTag, kGroupTag + kGroupHead);
  // A long stretch goes as entries of at most 64 KiB less one byte each.
  while (!before.empty()) {
    std::size_t n = std::min<std::size_t>(before.size(), 0xFFFF);
    Put(notes_, file, 1);
    Put(notes_, std::uint64_t(offset), 8);
    Put(notes_, n, 2);
    notes_.insert(notes_.end(), before.begin(), before.begin() + std::ptrdiff_t(n));
    before = before.subspan(n);
    offset += std::int64_t(n);
  }
}

void BatchJournal::WriteNotes() {
  if (notes_.empty()) return;
  std::uint64_t length = notes_.size() - kGroupHead;
  for (std::size_t i = 0; i < 4; ++i) notes_[4 + i] = std::uint8_t(length >> (8 * i));
  Put(notes_, Checksum(notes_.data() + 4, notes_.size() - 4), 8);
  journal_.Seek(journal_.FileSize());
  journal_.WriteBlock(notes_);
  notes_.clear();
}

void BatchJournal::SyncNotes() {
  if (!begun_) {
    Begin();
    return;
  }
  if (notes_.empty()) return;
  WriteNotes();
  journal_.Sync();
}

void BatchJournal::Finish() {
  notes_.clear();
  if (!begun_) return;
  RemoveJournal(journal_);
  begun_ = false;
  created_ = false;
}

bool BatchJournal::Abandon() noexcept {
  bool touched = begun_;
  notes_.clear();
  try {
    journal_.Close();
  } catch (...) {
  }
  if (created_ && !touched) {
    try {
      RemoveJournal(journal_);
    } catch (...) {
    }
  }
  begun_ = false;
  created_ = false;
  return touched;
}

Playback PlayBackJournal(const std::string& journalName,
                         const std::function<bool(const std::string&)>& holdUserFiles) {
  if (!platform::FileExists(journalName)) return Playback::kNone;
  platform::RecordFile journal;
  journal.Assign(journalName);
  if (!journal.Reset(1)) throw platform::IoError(platform::kAccessDenied, journalName);
  std::vector<std::uint8_t> bytes(std::size_t(journal.FileSize()));
  journal.ReadBlock(bytes);
  journal.Close();

  Reader in(bytes);
  Contents contents;
  if (!ReadHeader(in, contents)) {
    RemoveJournal(journal);
    return Playback::kNone;
  }
  while (ReadGroup(in, contents.entries)) {
  }
  if (holdUserFiles && !holdUserFiles(contents.directory)) return Playback::kBusy;

  std::array<platform::RecordFile, kUserFileCount> files;
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    files[i].Assign(InDirectory(contents.directory, kUserFileNames[i]));
    // A batch only makes the files longer: a shorter one is not the file
    // the journal was written for.
    if (!files[i].Reset(1) || files[i].ByteSize() < contents.sizes[i]) return Playback::kMismatch;
  }
  for (const Entry& e : contents.entries) {
    if (e.offset + std::int64_t(e.bytes.size()) > contents.sizes[e.file]) {
      return Playback::kMismatch;
    }
  }
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    files[i].Seek(contents.sizes[i]);
    files[i].Truncate();
  }
  // Newest first, so that a record rewritten twice ends as it was before
  // the first rewrite.
  for (auto e = contents.entries.rbegin(); e != contents.entries.rend(); ++e) {
    files[e->file].Seek(e->offset);
    files[e->file].WriteBlock(e->bytes);
  }
  for (platform::RecordFile& file : files) {
    file.Sync();
    file.Close();
  }
  RemoveJournal(journal);
  return Playback::kRolledBack;
}

}  // namespace converter
