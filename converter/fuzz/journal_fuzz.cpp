// Any batch as a journal sees it, and any bytes after it: whatever a batch
// notes and then rewrites or appends, however long the noise that follows
// its last whole part, the playback gives back the five files as they were
// before the batch, and never crashes. With the first byte's low bit set, the
// input is the whole journal instead, as a damaged disk may leave it: the
// playback must then end in a verdict and leave files it did not accept as
// they were.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "converter/batch_journal.h"
#include "platform/io_error.h"
#include "platform/record_file.h"

namespace {

using Files = std::array<std::vector<std::uint8_t>, formats::kUserFileCount>;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The site's directory for the whole process, removed when it ends.
struct SiteDirectory {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("tavo-journal-fuzz-" + std::to_string(std::random_device{}()));
  SiteDirectory() { std::filesystem::create_directories(path); }
  ~SiteDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const char* name) const { return (path / name).string(); }
};

std::vector<std::uint8_t> ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads the input from the front; zero once it is used up.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::size_t Number(std::size_t below) { return below == 0 ? 0 : (Byte() << 8 | Byte()) % below; }
};

Files StartingFiles(const SiteDirectory& site) {
  Files files;
  for (std::size_t i = 0; i < formats::kUserFileCount; ++i) {
    files[i].resize(2 * formats::kUserFileRecordSizes[i] + 3);
    for (std::size_t b = 0; b < files[i].size(); ++b) files[i][b] = std::uint8_t(b * 7 + i);
    WriteAll(site.File(formats::kUserFileNames[i]), files[i]);
  }
  return files;
}

void WholeJournal(const SiteDirectory& site, Input in, const Files& before) {
  const std::string journal = site.File(converter::kJournalFileName);
  WriteAll(journal, std::vector<std::uint8_t>(in.data, in.data + in.size));
  converter::Playback result = converter::Playback::kNone;
  try {
    result = converter::PlayBackJournal(journal);
  } catch (const platform::IoError&) {
    return;
  }
  if (result != converter::Playback::kRolledBack) {
    for (std::size_t i = 0; i < formats::kUserFileCount; ++i) {
      Check(ReadAll(site.File(formats::kUserFileNames[i])) == before[i]);
    }
  }
}

void Batch(const SiteDirectory& site, Input in, const Files& before) {
  std::array<platform::RecordFile, formats::kUserFileCount> files;
  std::array<platform::RecordFile*, formats::kUserFileCount> open{};
  for (std::size_t i = 0; i < formats::kUserFileCount; ++i) {
    files[i].Assign(site.File(formats::kUserFileNames[i]));
    Check(files[i].Reset(1));
    open[i] = &files[i];
  }
  const std::string journalName = site.File(converter::kJournalFileName);
  converter::BatchJournal journal;
  journal.Attach(journalName, site.path.string(), open);
  journal.Begin();
  // Each step rewrites a stretch of what one file held before the batch
  // (noted first, synced, then written), as the converter rewrites only the
  // records it found, or appends to it.
  for (int step = in.Byte() % 16; step > 0; --step) {
    const std::size_t file = in.Byte() % formats::kUserFileCount;
    platform::RecordFile& f = files[file];
    const std::size_t length = 1 + in.Number(300);
    std::vector<std::uint8_t> bytes(length);
    for (std::uint8_t& b : bytes) b = in.Byte();
    if (in.Byte() & 1) {
      f.Seek(f.FileSize());
      f.WriteBlock(bytes);
      continue;
    }
    const std::size_t size = before[file].size();
    const std::size_t offset = in.Number(size);
    bytes.resize(std::min(length, size - offset));
    if (bytes.empty()) continue;
    std::vector<std::uint8_t> old(bytes.size());
    f.Seek(std::int64_t(offset));
    f.ReadBlock(old);
    journal.Note(file, std::int64_t(offset), old);
    journal.SyncNotes();
    f.Seek(std::int64_t(offset));
    f.WriteBlock(bytes);
  }
  for (platform::RecordFile& f : files) f.Close();
  journal.Abandon();
  // Noise after the last whole part, as a write cut short leaves it.
  {
    std::ofstream out(journalName, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(in.data), std::streamsize(in.size));
  }
  Check(converter::PlayBackJournal(journalName) == converter::Playback::kRolledBack);
  for (std::size_t i = 0; i < formats::kUserFileCount; ++i) {
    Check(ReadAll(site.File(formats::kUserFileNames[i])) == before[i]);
  }
  Check(!std::filesystem::exists(journalName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SiteDirectory site;
  std::error_code ignored;
  std::filesystem::remove(site.File(converter::kJournalFileName), ignored);
  const Files before = StartingFiles(site);
  Input in{data, size};
  if (in.Byte() & 1) {
    WholeJournal(site, in, before);
  } else {
    Batch(site, in, before);
  }
  return 0;
}
