#include "converter/journal_format.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "converter/dos_names.h"
#include "platform/record_file.h"

namespace converter::journal {

using formats::kUserFileCount;
using formats::kUserFileNames;

// Low byte first: Put(out, 0x1234, 2) appends 34 12. Bits above the requested width are not
// stored, so the value must fit.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  std::size_t at = out.size();
  out.resize(at + std::size_t(bytes));
  for (int i = 0; i < bytes; ++i) out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// Eight bytes at a time, since a batch notes megabytes.
std::uint64_t Checksum(const std::uint8_t* data, std::size_t n) {
  // Mixing in the length gives inputs that differ just by trailing zero bytes different starting
  // states.
  std::uint64_t h = 0xCBF29CE484222325u ^ n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    // Copied because data + i need not be aligned for a 64-bit load.
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * 0x100000001B3u;
    // A multiplication carries changes only towards higher bits; this shift brings them back down
    // before the next word.
    h ^= h >> 29;
  }
  // The tail of up to seven bytes: 19 bytes make two words and three single steps.
  for (; i < n; ++i) h = (h ^ data[i]) * 0x100000001B3u;
  return h ^ (h >> 32);
}

// The inverse of Put for widths up to 8. On failure the position stays put and the answer is 0, so
// a caller must check failed() to tell that from a stored zero.
std::uint64_t Reader::Get(int n) {
  if (!Has(std::size_t(n))) return 0;
  std::uint64_t value = 0;
  for (int i = 0; i < n; ++i) value |= std::uint64_t(bytes_[at_ + std::size_t(i)]) << (8 * i);
  at_ += std::size_t(n);
  return value;
}

// An empty span is the answer both to a failed read and to a request for zero bytes; failed()
// tells them apart.
std::span<const std::uint8_t> Reader::Take(std::size_t n) {
  if (!Has(n)) return {};
  std::span<const std::uint8_t> part = bytes_.subspan(at_, n);
  at_ += n;
  return part;
}

// Asking for too much is itself the failure, and it sticks, so callers can chain several reads and
// test once at the end. The subtraction cannot wrap because the position never passes the end.
bool Reader::Has(std::size_t n) {
  if (failed_ || bytes_.size() - at_ < n) failed_ = true;
  return !failed_;
}

// The sum covers all bytes before it, the magic included. With five files and a 10-byte directory
// the header is 8 + 2 + 10 + 40 + 8 = 68 bytes. The directory's length must fit in 16 bits.
std::vector<std::uint8_t> HeaderBytes(std::string_view magic, const std::string& directory,
                                      const FileSizes& sizes) {
  std::vector<std::uint8_t> header(magic.begin(), magic.end());
  Put(header, directory.size(), 2);
  header.insert(header.end(), directory.begin(), directory.end());
  for (std::int64_t size : sizes) Put(header, std::uint64_t(size), 8);
  Put(header, Checksum(header.data(), header.size()), 8);
  return header;
}

bool ReadHeader(Reader& in, std::string_view magic, Contents& contents) {
  std::span<const std::uint8_t> read = in.Take(magic.size());
  if (in.failed() || std::memcmp(read.data(), magic.data(), magic.size()) != 0) return false;
  std::span<const std::uint8_t> directory = in.Take(std::size_t(in.Get(2)));
  // Written before the checksum is verified, so after a false return the sizes in `contents` must
  // not be used.
  for (std::int64_t& size : contents.sizes) size = std::int64_t(in.Get(8));
  // Taken before the stored sum is read, because that sum does not cover itself.
  std::size_t end = in.at();
  std::uint64_t sum = in.Get(8);
  if (in.failed()) return false;
  // The header begins at byte 0 of the file.
  if (sum != Checksum(read.data(), end)) return false;
  contents.directory.assign(directory.begin(), directory.end());
  for (std::int64_t size : contents.sizes) {
    // A matching sum does not make a size usable: the restore seeks to these values and cuts the
    // files there.
    if (size < 0) return false;
  }
  return true;
}

// The tag stays outside the sum, which starts at the length. A 3-byte payload takes 4 + 4 + 3 + 8
// = 19 bytes. The payload must not be a view into `out`, whose storage can move as it grows.
void PutPart(std::vector<std::uint8_t>& out, std::string_view tag,
             std::span<const std::uint8_t> payload) {
  out.insert(out.end(), tag.begin(), tag.end());
  std::size_t lengthAt = out.size();
  Put(out, payload.size(), 4);
  out.insert(out.end(), payload.begin(), payload.end());
  Put(out, Checksum(out.data() + lengthAt, out.size() - lengthAt), 8);
}

// Works on a copy of the reader and assigns it back on success, so a caller can try another tag at
// the same place after a refusal.
std::optional<std::span<const std::uint8_t>> ReadPart(Reader& in, std::string_view tag) {
  Reader ahead = in;
  std::span<const std::uint8_t> read = ahead.Take(tag.size());
  if (ahead.failed() || std::memcmp(read.data(), tag.data(), tag.size()) != 0) return std::nullopt;
  // Kept as bytes as well as decoded, since the checksum below starts at them.
  std::span<const std::uint8_t> length = ahead.Take(4);
  std::size_t n = length.empty() ? 0 : std::size_t(Reader(length).Get(4));
  std::span<const std::uint8_t> payload = ahead.Take(n);
  std::uint64_t sum = ahead.Get(8);
  if (ahead.failed()) return std::nullopt;
  // The length and the payload lie together in the file.
  if (sum != Checksum(length.data(), length.size() + payload.size())) return std::nullopt;
  in = ahead;
  return payload;
}

// Entries are collected aside and appended together, so one bad entry leaves `entries` as it was.
// The reader has moved past the part by then, however.
bool ReadNotes(Reader& in, std::vector<Entry>& entries) {
  std::optional<std::span<const std::uint8_t>> payload = ReadPart(in, kNoteTag);
  if (!payload) return false;
  Reader part(*payload);
  std::vector<Entry> found;
  while (!part.AtEnd()) {
    Entry e;
    e.file = std::size_t(part.Get(1));
    e.offset = std::int64_t(part.Get(8));
    e.bytes = part.Take(std::size_t(part.Get(2)));
    if (part.failed() || e.file >= kUserFileCount || e.offset < 0) return false;
    found.push_back(e);
  }
  entries.insert(entries.end(), found.begin(), found.end());
  return true;
}

namespace {

// `open` false looks at the files without opening them for writing (a dry
// run's look).
bool Fit(const Contents& contents, std::array<platform::RecordFile, kUserFileCount>& files,
         bool open) {
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    files[i].Assign(InDirectory(contents.directory, kUserFileNames[i]));
    // The files only grew since the before-images were taken: a shorter one
    // is not the file they were taken of.
    const bool opened =
        open ? files[i].Reset(1) : files[i].Reset(1, platform::FileAccess::kReadOnly);
    if (!opened || files[i].ByteSize() < contents.sizes[i]) return false;
  }
  for (const Entry& e : contents.entries) {
    if (e.offset + std::int64_t(e.bytes.size()) > contents.sizes[e.file]) return false;
  }
  return true;
}

}  // namespace

// A stretch of a file to be put back, disjoint from every other.
struct Piece {
  std::int64_t offset;
  std::span<const std::uint8_t> bytes;
};

// The bytes of file `file` the before-images put back, the oldest image of
// each byte winning (as if they were written newest first), in pieces that
// do not overlap, by offset.
std::vector<Piece> PiecesOf(const Contents& contents, std::size_t file) {
  std::map<std::int64_t, std::int64_t> covered;  // start -> end, disjoint
  std::vector<Piece> pieces;
  for (const Entry& e : contents.entries) {
    if (e.file != file || e.bytes.empty()) continue;
    std::int64_t at = e.offset;
    const std::int64_t end = e.offset + std::int64_t(e.bytes.size());
    auto next = covered.upper_bound(at);
    if (next != covered.begin() && std::prev(next)->second > at) at = std::prev(next)->second;
    while (at < end) {
      const std::int64_t stop = next == covered.end() ? end : std::min(end, next->first);
      if (stop > at) {
        pieces.push_back({at, e.bytes.subspan(std::size_t(at - e.offset), std::size_t(stop - at))});
      }
      if (next == covered.end() || next->first >= end) break;
      at = next->second;
      ++next;
    }
    // The entry's whole stretch is covered from now on.
    std::int64_t start = e.offset, stop = end;
    auto first = covered.upper_bound(start);
    if (first != covered.begin() && std::prev(first)->second >= start) --first;
    while (first != covered.end() && first->first <= stop) {
      start = std::min(start, first->first);
      stop = std::max(stop, first->second);
      first = covered.erase(first);
    }
    covered[start] = stop;
  }
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
  return pieces;
}

// The pieces written through windows of the file: the bytes between pieces
// close together are read and written back as they are, so that a run's
// hundreds of thousands of small images take a few hundred writes.
void WritePieces(platform::RecordFile& file, const std::vector<Piece>& pieces) {
  constexpr std::int64_t kWindow = std::int64_t(1) << 20, kGap = 4096;
  std::vector<std::uint8_t> window;
  for (std::size_t first = 0; first < pieces.size();) {
    const std::int64_t start = pieces[first].offset;
    std::int64_t end = start + std::int64_t(pieces[first].bytes.size());
    std::size_t last = first + 1;
    while (last < pieces.size() && pieces[last].offset - end <= kGap &&
           pieces[last].offset + std::int64_t(pieces[last].bytes.size()) - start <= kWindow) {
      end = std::max(end, pieces[last].offset + std::int64_t(pieces[last].bytes.size()));
      ++last;
    }
    window.resize(std::size_t(end - start));
    file.Seek(start);
    file.ReadBlock(window);
    for (std::size_t k = first; k < last; ++k) {
      std::copy(pieces[k].bytes.begin(), pieces[k].bytes.end(),
                window.begin() + (pieces[k].offset - start));
    }
    file.Seek(start);
    file.WriteBlock(window);
    first = last;
  }
}

bool FitsFiles(const Contents& contents) {
  std::array<platform::RecordFile, kUserFileCount> files;
  const bool fits = Fit(contents, files, false);
  for (platform::RecordFile& file : files) file.Close();
  return fits;
}

PutBack PutBackBeforeImages(const Contents& contents) {
  std::array<platform::RecordFile, kUserFileCount> files;
  if (!Fit(contents, files, true)) return PutBack::kMismatch;
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    files[i].Seek(contents.sizes[i]);
    files[i].Truncate();
  }
  for (std::size_t i = 0; i < kUserFileCount; ++i) WritePieces(files[i], PiecesOf(contents, i));
  for (platform::RecordFile& file : files) {
    file.Sync();
    file.Close();
  }
  return PutBack::kDone;
}

}  // namespace converter::journal
