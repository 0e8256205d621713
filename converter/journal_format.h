#pragma once
// The checksummed layout that PBTAVO.JNL and PBTAVO.UND share, and the
// putting back of the before-images they hold. Numbers are little-endian.
//   header: 8-byte magic, u16 length and bytes of the user files'
//           directory, i64 byte size of each of the five files, u64 checksum
//   part:   4-byte tag, u32 length of the payload, the payload, u64 checksum
//           of the length and the payload
// The before-images go in parts tagged NOTE, whose payload is entries of
//   u8 file, i64 offset, u16 length, the bytes
// A part cut short, or whose checksum fails, was never whole on the disk.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bbs_user.h"

namespace converter::journal {

inline constexpr std::string_view kBatchMagic = "PBTAVOJ1";
// 2: the DONE part keeps the digest of each record the run left, no longer
// one of the files by their time.
inline constexpr std::string_view kUndoMagic = "PBTAVOU2";
inline constexpr std::string_view kNoteTag = "NOTE";
inline constexpr std::size_t kPartHead = 8;  // the tag and the length

using FileSizes = std::array<std::int64_t, formats::kUserFileCount>;

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes);

// Tells a part cut short or never written from a whole one; nobody forges a
// journal who could not as well change the user files themselves.
std::uint64_t Checksum(const std::uint8_t* data, std::size_t n);

// Reads numbers and bytes; any read beyond the end makes it fail, and
// everything read after that is zero.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Get(int n);
  std::span<const std::uint8_t> Take(std::size_t n);
  bool Has(std::size_t n);
  bool failed() const { return failed_; }
  std::size_t at() const { return at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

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
  FileSizes sizes{};
  std::vector<Entry> entries;  // in the order they were noted
};

std::vector<std::uint8_t> HeaderBytes(std::string_view magic, const std::string& directory,
                                      const FileSizes& sizes);
bool ReadHeader(Reader& in, std::string_view magic, Contents& contents);

// A whole part: `tag`, the length, `payload` and the checksum.
void PutPart(std::vector<std::uint8_t>& out, std::string_view tag,
             std::span<const std::uint8_t> payload);
// The payload of the whole part of `tag` that comes next; none at a part cut
// short, damaged or of another tag (nothing is taken then).
std::optional<std::span<const std::uint8_t>> ReadPart(Reader& in, std::string_view tag);
// The entries of the NOTE part that comes next; false at one cut short or
// damaged, or at another part.
bool ReadNotes(Reader& in, std::vector<Entry>& entries);

enum class PutBack { kDone, kMismatch };

// The five files of `contents.directory` cut back to its sizes and the bytes
// it noted put back, newest first (a record rewritten twice ends as it was
// before the first rewrite), all of it synced. kMismatch, with nothing
// changed, when a file is missing or smaller than the sizes say: it is not
// the file the before-images were taken of.
PutBack PutBackBeforeImages(const Contents& contents);
// Whether PutBackBeforeImages would put them back, looked at without
// changing or opening anything for writing.
bool FitsFiles(const Contents& contents);

}  // namespace converter::journal
