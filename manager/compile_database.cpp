#include "manager/compile_database.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/compiled_file.h"
#include "formats/signature_file.h"
#include "kit/colors.h"
#include "kit/keys.h"
#include "kit/scrambler.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/compile_signing.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/user_database.h"
#include "platform/console.h"
#include "platform/record_file.h"

namespace manager {

using formats::kCompiledFileName;
using formats::kMaxUserPacketSize;
using formats::kUserRecordSize;
using formats::PacketWriter;
using formats::PutUserPacket;

namespace {

// Records read in blocks of this many, straight into one reused buffer; large
// blocks also mean large writes, which the file system takes more cheaply.
constexpr std::int64_t kRecordsPerBlock = 16384;

// UnpackBuildInfo gave the date in the display order of the moment; the file
// always carries "MM-DD-YYYY".
std::string CanonicalBuildDate() {
  return kit::SwapDateOrder(kit::UnscrambleText(Build.buildDate));
}

// A block of the next records of UserFile on its way to the compiled file as
// user packets: its key digits drawn, read, packed, written.
struct PackBlock {
  std::vector<std::uint8_t> records =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kRecordsPerBlock) * kUserRecordSize);
  std::vector<std::uint8_t> keys = std::vector<std::uint8_t>(kRecordsPerBlock);
  std::vector<std::uint8_t> packed =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kRecordsPerBlock) * kMaxUserPacketSize);
  std::size_t count = 0;
  std::size_t packedSize = 0;

  void DrawKeys(std::size_t recordCount) {
    count = recordCount;
    for (std::size_t i = 0; i < count; ++i) {
      keys[i] = static_cast<std::uint8_t>(kit::DrawScramblerKey());
    }
  }
  void ReadAndPack() {
    const auto bytes = std::span<std::uint8_t>(records).first(count * kUserRecordSize);
    UserFile.ReadBlock(bytes);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const auto record = std::span<const std::uint8_t>(bytes)
                              .subspan(i * kUserRecordSize)
                              .first<kUserRecordSize>();
      at += PutUserPacket(record, keys[i], std::span<std::uint8_t>(packed).subspan(at));
    }
    packedSize = at;
  }
  std::span<const std::uint8_t> Packed() const {
    return std::span<const std::uint8_t>(packed).first(packedSize);
  }
};

std::size_t RecordsOfBlock(std::int64_t count, std::int64_t n) {
  return static_cast<std::size_t>(std::min(kRecordsPerBlock, count - n * kRecordsPerBlock));
}

// The bytes of the user packets of the whole of UserFile, which the signed
// message names before them; the file stands at its start again after.
std::int64_t UserPacketsSize(std::int64_t count) {
  UserFile.Seek(0);
  std::vector<std::uint8_t> records(static_cast<std::size_t>(kRecordsPerBlock) * kUserRecordSize);
  std::int64_t size = 0;
  for (std::int64_t n = 0; n * kRecordsPerBlock < count; ++n) {
    const auto bytes =
        std::span<std::uint8_t>(records).first(RecordsOfBlock(count, n) * kUserRecordSize);
    UserFile.ReadBlock(bytes);
    for (std::size_t at = 0; at < bytes.size(); at += kUserRecordSize) {
      size += static_cast<std::int64_t>(
          formats::UserPacketSize(bytes.subspan(at).first<kUserRecordSize>()));
    }
  }
  UserFile.Seek(0);
  return size;
}

// The signer fed on a thread of its own, a block behind the writes: the hash
// costs as much as packing and writing together, and so takes none of their
// time where there is a second core.
class BlockHasher {
 public:
  explicit BlockHasher(formats::CompiledFileSigner* signer) : signer_(signer) {
    if (signer_ == nullptr) return;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread to be had: Hand hashes on this one.
    }
  }
  BlockHasher(const BlockHasher&) = delete;
  BlockHasher& operator=(const BlockHasher&) = delete;
  ~BlockHasher() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Once the one before is hashed; `bytes` stay as they are until the next
  // call of Hand or Finish.
  void Hand(std::span<const std::uint8_t> bytes) {
    if (signer_ == nullptr) return;
    if (!thread_.joinable()) {
      signer_->Update(bytes);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return inHand_.empty(); });
    inHand_ = bytes;
    lock.unlock();
    changed_.notify_all();
  }
  // Until every block handed is hashed.
  void Finish() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return inHand_.empty(); });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !inHand_.empty(); });
      if (inHand_.empty()) return;
      lock.unlock();
      signer_->Update(inHand_);
      lock.lock();
      inHand_ = {};
      changed_.notify_all();
    }
  }

  formats::CompiledFileSigner* signer_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::span<const std::uint8_t> inHand_;  // the thread's while not empty
  bool stop_ = false;
};

// Packed in two blocks by turns, so that one is hashed while the next is
// packed and written. A helper that packed beside the writes saved nothing
// that stood out from the noise of the durable write.
void WriteUserPackets(platform::RecordFile& file, std::int64_t count,
                      formats::CompiledFileSigner* signer) {
  std::array<PackBlock, 2> blocks;
  BlockHasher hasher(signer);
  for (std::int64_t n = 0; n * kRecordsPerBlock < count; ++n) {
    PackBlock& block = blocks[static_cast<std::size_t>(n % 2)];
    block.DrawKeys(RecordsOfBlock(count, n));
    block.ReadAndPack();
    file.WriteBlock(block.Packed());
    hasher.Hand(block.Packed());
  }
  hasher.Finish();
}

// Written beside the old file and swapped in when complete, so a failed
// compile never leaves a half file for the sites. Signed, the signature
// covers the bytes as they were written: the sequence and the size of the
// file it names before them are known before the first packet.
void WriteCompiledFile(const CompileKey& key) {
  const std::int64_t count = UserCount();
  UserFile.Seek(0);
  platform::FileReplacement replacement(kCompiledTempName, kCompiledFileName, 1,
                                        platform::NewFileMode::kPrivate);
  PacketWriter writer(replacement.File());
  writer.WriteTextPacket(kit::ProductTag);
  writer.WriteTextPacket(kit::ScrambleText(CanonicalBuildDate()));
  writer.WriteTextPacket(kit::NumberText(static_cast<std::int32_t>(count)));
  std::optional<formats::CompiledFileSigner> signer;
  std::int64_t sequence = 0;
  if (key.loaded) {
    sequence = NextCompileSequence();
    signer.emplace(sequence,
                   static_cast<std::int64_t>(writer.Pending().size()) + UserPacketsSize(count));
    signer->Update(writer.Pending());
  }
  writer.Flush();
  WriteUserPackets(replacement.File(), count, signer ? &*signer : nullptr);
  if (!key.loaded) {
    replacement.Commit();
    return;
  }
  std::optional<formats::SignatureFile> signature = signer->Sign(key.secret);
  // Packets of another size than counted before: the file is signed as it
  // lies on the disk instead.
  if (!signature) signature = formats::SignCompiledFile(replacement.File(), sequence, key.secret);
  replacement.Commit();
  WriteSignatureFile(*signature);
}

constexpr char kNotCompiled[] = "USERS.TVO was not compiled";

void ShowBoxText(int x, std::string_view text, int foreground) {
  platform::TextBackground(kit::color::kRed);
  platform::TextColor(foreground);
  kit::WriteColorTextAt(x, 10, text);
}

}  // namespace

std::string CompileDatabase(bool interactive) {
  const kit::AttributeGuard attribute;
  CompileKey key;
  LoadCompileKey(key);
  // Compiling nothing would leave the sites converting the last users
  // compiled, deleted ones among them, while the administrator is told it
  // went well.
  if (UserCount() == 0) {
    // The box is narrower than the line: its two halves, one under the other.
    if (interactive) ShowMessageBox("USERS.TDB holds no users", "USERS.TVO was not written");
    return kNoUsersToCompile;
  }
  if (key.wanted && !key.loaded) {
    if (interactive) ShowMessageBox(kNotCompiled, key.refusal);
    return key.refusal;
  }
  if (!interactive) {
    WriteCompiledFile(key);
    return {};
  }
  const kit::ScreenGuard screen(kit::OffScreen);
  constexpr kit::BoxLook kCompileLook{
      .frame = kit::color::kLightRed, .fill = kit::color::kRed, .margin = true, .shadow = true};
  kit::DrawBox({.left = 17, .top = 8, .right = 60, .bottom = 12, .look = kCompileLook});
  ShowBoxText(24, "Compiling File, Please Wait...", kit::color::kWhite + kit::color::kBlink);
  platform::PresentScreen();
  WriteCompiledFile(key);
  ShowBoxText(23, "File Compiled, Press Any Key...", kit::color::kWhite);
  WaitForKey();
  return {};
}

}  // namespace manager
