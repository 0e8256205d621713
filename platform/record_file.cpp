#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/file_operations.h"
#include "platform/paths.h"

namespace platform {

using detail::CountFileOperation;
using detail::CountWriteCall;

namespace {

// Serves three purposes: the fill at which buffered writes go out, the most that is read ahead,
// and the widest forward gap between two reads that still counts as sequential.
constexpr std::size_t kBufferBytes = 256 * 1024;
// A block this large gains nothing from passing through the buffer.
constexpr std::size_t kDirectBytes = 64 * 1024;
// A new file is handed to the disk in slices of this size while it is still
// being written, so the sync that ends it finds little left to wait for.
constexpr std::size_t kWritebackBytes = 2 * 1024 * 1024;

// The directory part of a host path: "a.dat" gives ".", "/a.dat" gives "/" and "/d/a.dat" gives
// "/d".
std::string Parent(const std::string& hostPath) {
  std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// lstat, not stat, so a link whose target is gone still counts as taking the name.
bool EntryExists(const std::string& hostPath) {
  struct stat st;
  return lstat(hostPath.c_str(), &st) == 0;
}

// A new name that differs from the old one only in case can resolve to the file being renamed;
// Rename must not take that for a second file in the way.
bool SameEntry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A lock on bytes [at, at + n) of the open file while it lives: an open
// file description's lock, so that it holds between processes and threads
// alike. A file system without locks goes on without one, as before.
class RangeLock {
 public:
  RangeLock(int fd, short type, std::int64_t at, std::size_t n) : fd_(fd) {
    if (fd_ < 0 || n == 0) {
      fd_ = -1;
      return;
    }
    range_.l_type = type;
    range_.l_whence = SEEK_SET;
    range_.l_start = static_cast<off_t>(at);
    range_.l_len = static_cast<off_t>(n);
    while (fcntl(fd_, F_OFD_SETLKW, &range_) != 0) {
      if (errno != EINTR) {
        fd_ = -1;
        return;
      }
    }
  }
  ~RangeLock() {
    if (fd_ < 0) return;
    range_.l_type = F_UNLCK;
    (void)fcntl(fd_, F_OFD_SETLK, &range_);
  }
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;

 private:
  int fd_;
  struct flock range_ {};
};

// The mask can only be read by setting it, so it is set to 0 and put back at once.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Replacing a file changes nothing about who may read or write it. A file
// system that keeps no owners or modes (a DOS share) refuses these calls,
// which leaves the file as that file system gives it.
void TakeOverAttributes(int fd, const std::string& target, NewFileMode newFile) {
  struct stat old;
  if (lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
      // Not this process's to give: the file stays with its creator.
    }
    fchmod(fd, old.st_mode & 07777);
  } else if (newFile == NewFileMode::kPrivate) {
    fchmod(fd, kPrivateFileMode);
  } else {
    fchmod(fd, kNewFileMode & ~CurrentUmask());
  }
}

// Takes a host path and the name to report in errors. A rename or removal is an entry in the
// directory, so syncing the file itself does not make it durable; the directory is opened and
// synced.
void SyncDirectoryOf(const std::string& target, const std::string& targetName) {
  CountFileOperation(targetName);
  int dir = open(Parent(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) throw IoError(detail::OpenErrorCode(Parent(target), errno), targetName);
  CountWriteCall();
  int synced = fsync(dir);
  // Kept before close, which may overwrite errno.
  int err = errno;
  close(dir);
  // Some file systems cannot sync a directory; there the entry is as safe
  // as it gets.
  if (synced != 0 && err != EINVAL) throw IoError(detail::TransferErrorCode(err, true), targetName);
}

// The nanoseconds matter: two writes within one second that leave the size alone differ only
// there.
FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// The name is looked up as Reset opens it, through a link to its target.
bool StillTheSameFile(const std::string& hostPath, const FileIdentity& expected) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && IdentityOf(st) == expected;
}

}  // namespace

RecordFile::~RecordFile() {
  try {
    Close();
  } catch (const IoError&) {
    // A destructor cannot report; callers that care close explicitly.
  }
}

RecordFile::RecordFile(RecordFile&& other) noexcept {
  *this = std::move(other);
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this == &other) return *this;
  try {
    Close();
  } catch (const IoError&) {
  }
  name_ = std::move(other.name_);
  hostPath_ = std::move(other.hostPath_);
  fd_ = other.fd_;
  recordSize_ = other.recordSize_;
  pos_ = other.pos_;
  readBuf_ = std::move(other.readBuf_);
  readBufStart_ = other.readBufStart_;
  readEnd_ = other.readEnd_;
  writeBuf_ = std::move(other.writeBuf_);
  writeBufStart_ = other.writeBufStart_;
  sizeBytes_ = other.sizeBytes_;
  diskBytes_ = other.diskBytes_;
  created_ = other.created_;
  unsubmitted_ = other.unsubmitted_;
  writesLost_ = other.writesLost_;
  readOnly_ = other.readOnly_;
  steadyReads_ = other.steadyReads_;
  lockedWrites_ = other.lockedWrites_;
  other.fd_ = -1;
  other.Forget();
  return *this;
}

void RecordFile::Assign(const std::string& dosName) {
  name_ = dosName;
}

void RecordFile::Fail(int dosError) const {
  throw IoError(dosError, detail::ReportName(name_, hostPath_));
}

void RecordFile::RequireOpen() const {
  if (fd_ < 0) Fail(kFileNotOpen);
}

// Clears what belongs to one opening, but not the names, the descriptor or the record size. The
// open methods may therefore set those two before calling it, but must set created_ and readOnly_
// after it.
void RecordFile::Forget() {
  pos_ = 0;
  readBuf_.clear();
  readBufStart_ = 0;
  readEnd_ = 0;
  writeBuf_.clear();
  writeBufStart_ = 0;
  sizeBytes_ = 0;
  diskBytes_ = 0;
  created_ = false;
  unsubmitted_ = 0;
  writesLost_ = false;
  readOnly_ = false;
}

// A file that cannot be opened gives false, yet the call can still throw: closing the previous
// file may report writes that failed only now.
bool RecordFile::Reset(std::size_t recordSize, FileAccess access) {
  Close();
  hostPath_ = HostPath(name_);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (hostPath_.empty()) return false;
  struct stat st;
  const bool readOnly = access == FileAccess::kReadOnly;
  int fd = detail::OpenRegularFile(hostPath_, readOnly ? O_RDONLY : O_RDWR, st);
  if (fd < 0) return false;
  fd_ = fd;
  // At least 1, since positions and sizes are divided by it.
  recordSize_ = std::max<std::size_t>(recordSize, 1);
  Forget();
  readOnly_ = readOnly;
  sizeBytes_ = diskBytes_ = st.st_size;
  return true;
}

void RecordFile::Rewrite(std::size_t recordSize, unsigned permissions) {
  Close();
  hostPath_ = HostPath(name_);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (hostPath_.empty()) Fail(kInvalidDrive);
  CountWriteCall();
  int fd = detail::CreateFresh(hostPath_, permissions);
  if (fd < 0) Fail(detail::OpenErrorCode(hostPath_, errno));
  fd_ = fd;
  recordSize_ = std::max<std::size_t>(recordSize, 1);
  Forget();
  // Makes WriteAll start write-out in slices; set after Forget, which clears it.
  created_ = true;
}

// Unlike Rewrite this leaves created_ false, so early write-out begins only if WriteBehind is
// called afterwards.
void RecordFile::CreatePrivate(std::size_t recordSize) {
  Close();
  hostPath_ = HostPath(name_);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (hostPath_.empty()) Fail(kInvalidDrive);
  if (EntryExists(hostPath_)) {
    CountWriteCall();
    // ENOENT means the entry vanished after the check above, which is just what is wanted here.
    if (unlink(hostPath_.c_str()) != 0 && errno != ENOENT) {
      Fail(detail::OpenErrorCode(hostPath_, errno));
    }
  }
  CountWriteCall();
  // O_EXCL makes the open fail if the name was taken again after the unlink, rather than open that
  // file.
  int fd = open(hostPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) Fail(detail::OpenErrorCode(hostPath_, errno));
  // The umask may have taken bits away, never added any; set exactly these.
  fchmod(fd, 0600);
  fd_ = fd;
  recordSize_ = std::max<std::size_t>(recordSize, 1);
  Forget();
}

// Buffered writes are included, so a record just written counts at once. The division rounds down:
// 1000 bytes in records of 128 give 7.
std::int64_t RecordFile::FileSize() {
  RequireOpen();
  return sizeBytes_ / static_cast<std::int64_t>(recordSize_);
}

std::int64_t RecordFile::ByteSize() {
  RequireOpen();
  return sizeBytes_;
}

// Not a test for equality: Refresh or a failed write can shrink the size while the position stays,
// leaving it past the end.
bool RecordFile::Eof() {
  return pos_ >= FileSize();
}

// The position just after the last record is allowed, as that is where appending starts. Nothing
// is flushed here; the buffers carry their own offsets and are checked at the next transfer.
void RecordFile::Seek(std::int64_t record) {
  RequireOpen();
  if (record < 0 || record > FileSize()) Fail(kDiskReadError);
  pos_ = record;
}

// Tries the read-ahead buffer first, then decides by the distance from the previous read whether
// to fill it again or to fetch only the bytes asked for. The range must lie wholly within the
// file, or the read fails with nothing delivered.
void RecordFile::ReadBytes(std::uint8_t* out, std::size_t n, std::int64_t at) {
  const std::int64_t bufEnd = readBufStart_ + static_cast<std::int64_t>(readBuf_.size());
  // The previous end is saved before being replaced, and it is replaced on a buffer hit too;
  // otherwise a long run of hits would make the next miss look like a far jump. It starts at 0, so
  // a first read at the start is sequential.
  const std::int64_t lastEnd = readEnd_;
  readEnd_ = at + static_cast<std::int64_t>(n);
  if (at >= readBufStart_ && at + static_cast<std::int64_t>(n) <= bufEnd) {
    std::memcpy(out, readBuf_.data() + (at - readBufStart_), n);
    return;
  }
  // sizeBytes_ includes buffered writes, so a record that has not reached the file yet passes this
  // test.
  if (at + static_cast<std::int64_t>(n) > sizeBytes_) Fail(kDiskReadError);
  // pread sees only what is in the file, so pending writes go out before it.
  FlushWrites();
  // Read-ahead pays for a reader that goes on forward; one that jumps back,
  // or far ahead, gets just what it asked for.
  const bool onward = at >= lastEnd && at - lastEnd <= static_cast<std::int64_t>(kBufferBytes);
  if (!onward) {
    ReadAll(out, n, at);
    return;
  }
  // A sequential reader crossing the end of the buffer keeps what it holds.
  if (at >= readBufStart_ && at < bufEnd) {
    // With records of 100 bytes and a buffer over bytes 0 to 262143, record 2621 starts at 262100:
    // 44 bytes come from the buffer, and the other 56 are read from 262144 on, where the next fill
    // begins.
    const auto held = static_cast<std::size_t>(bufEnd - at);
    std::memcpy(out, readBuf_.data() + (at - readBufStart_), held);
    out += held;
    n -= held;
    at = bufEnd;
  }
  if (n >= kDirectBytes) {
    ReadAll(out, n, at);
    return;
  }
  // No further than the file's end: a short file costs one read, not two.
  readBuf_.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(
      sizeBytes_ - at, static_cast<std::int64_t>(n), static_cast<std::int64_t>(kBufferBytes))));
  // Set together with the contents, as the offset and the buffer's length are what later reads use
  // to test for a hit.
  readBufStart_ = at;
  const std::size_t got = ReadSome(readBuf_.data(), readBuf_.size(), at);
  // Cut to what arrived, so the unfilled tail is never served as file data.
  readBuf_.resize(got);
  if (got < n) Fail(kDiskReadError);
  std::memcpy(out, readBuf_.data(), n);
}

std::size_t RecordFile::ReadSome(std::uint8_t* out, std::size_t n, std::int64_t at) {
  const RangeLock range(steadyReads_ ? fd_ : -1, F_RDLCK, at, n);
  return ReadOnce(out, n, at);
}

std::size_t RecordFile::ReadOnce(std::uint8_t* out, std::size_t n, std::int64_t at) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r =
        pread(fd_, out + got, n - got, static_cast<off_t>(at + static_cast<std::int64_t>(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      int err = errno;
      readBuf_.clear();
      Fail(detail::TransferErrorCode(err, false));
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

void RecordFile::ReadAll(std::uint8_t* out, std::size_t n, std::int64_t at) {
  if (ReadSome(out, n, at) < n) Fail(kDiskReadError);
}

// Gathers writes that follow one another into one large write. If the buffer holds bytes 0 to 299,
// a write at 300 is appended, while one at 0 or at 500 first sends the buffer out, since it can
// describe only one unbroken range.
void RecordFile::WriteBytes(const std::uint8_t* data, std::size_t n, std::int64_t at) {
  if (readOnly_) Fail(kAccessDenied);
  // Keep the read-ahead in step with what is written over it.
  std::int64_t end = at + static_cast<std::int64_t>(n);
  std::int64_t bufEnd = readBufStart_ + static_cast<std::int64_t>(readBuf_.size());
  // The overlap of the write with the read-ahead. For a buffer starting at 1000, 200 bytes written
  // at 900 overlap from 1000 to 1100, so the copy starts 100 bytes into the data. An empty buffer
  // gives no overlap.
  std::int64_t from = std::max(at, readBufStart_), to = std::min(end, bufEnd);
  if (from < to) {
    std::memcpy(readBuf_.data() + (from - readBufStart_), data + (from - at),
                static_cast<std::size_t>(to - from));
  }
  if (!writeBuf_.empty() && writeBufStart_ + static_cast<std::int64_t>(writeBuf_.size()) != at) {
    FlushWrites();
  }
  if (n >= kDirectBytes) {
    // Bytes buffered just before this block go first. That keeps the file growing in order, and
    // AllocateZeros compares the offset with diskBytes_.
    FlushWrites();
    WriteAll(data, n, at);
    sizeBytes_ = std::max(sizeBytes_, end);
    return;
  }
  if (writeBuf_.empty()) {
    writeBufStart_ = at;
    writeBuf_.reserve(kBufferBytes);
  }
  writeBuf_.insert(writeBuf_.end(), data, data + n);
  sizeBytes_ = std::max(sizeBytes_, end);
  // Tested after the insertion, so the buffer can pass its limit by a little less than 64 KiB
  // before it goes out.
  if (writeBuf_.size() >= kBufferBytes) FlushWrites();
}

// Zeros that extend the file are allocated rather than copied: the file
// reads back the same, and its space is taken now as a write would take it.
bool RecordFile::AllocateZeros(const std::uint8_t* data, std::size_t n, std::int64_t at) {
  // Only at the exact end of the file: further in, allocation would leave the old bytes in place.
  // The comparison of the data with itself shifted by one byte holds when all bytes are equal, and
  // the first is already known to be 0. An empty block is ruled out before its first byte is read.
  if (at != diskBytes_ || n == 0 || data[0] != 0 || std::memcmp(data, data + 1, n - 1) != 0) {
    return false;
  }
  CountWriteCall();
  // Mode 0 also extends the file size. Where the file system refuses, false sends the caller on to
  // an ordinary write.
  if (fallocate(fd_, 0, static_cast<off_t>(at), static_cast<off_t>(n)) != 0) return false;
  diskBytes_ = at + static_cast<std::int64_t>(n);
  return true;
}

void RecordFile::WriteAll(const std::uint8_t* data, std::size_t n, std::int64_t at) {
  if (AllocateZeros(data, n, at)) return;
  const RangeLock range(lockedWrites_ ? fd_ : -1, F_WRLCK, at, n);
  std::size_t done = 0;
  while (done < n) {
    CountWriteCall();
    ssize_t w = pwrite(fd_, data + done, n - done,
                       static_cast<off_t>(at + static_cast<std::int64_t>(done)));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      int err = w < 0 ? errno : ENOSPC;
      DropWrites();
      Fail(detail::TransferErrorCode(err, true));
    }
    done += static_cast<std::size_t>(w);
  }
  diskBytes_ = std::max(diskBytes_, at + static_cast<std::int64_t>(n));
  if (!created_) return;
  unsubmitted_ += n;
  if (unsubmitted_ >= kWritebackBytes) {
    // Only a start of write-out, not a wait; a refusal changes nothing.
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    unsubmitted_ = 0;
  }
}

// What did not reach the file is gone; keeping it would only fail again.
void RecordFile::DropWrites() {
  writesLost_ = true;
  writeBuf_.clear();
  // WriteBytes has already copied the lost bytes over the read-ahead, which would otherwise go on
  // showing them.
  readBuf_.clear();
  struct stat st;
  // Asked of the system because part of the failed write may have arrived. The position is not
  // moved back and can now lie past the end.
  sizeBytes_ = fstat(fd_, &st) == 0 ? st.st_size : diskBytes_;
  diskBytes_ = sizeBytes_;
}

// The position is kept even if the file has become shorter; a read there then fails until the
// caller seeks.
void RecordFile::Refresh() {
  RequireOpen();
  FlushWrites();
  readBuf_.clear();
  readBufStart_ = 0;
  readEnd_ = 0;
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(kDiskReadError);
  sizeBytes_ = diskBytes_ = st.st_size;
}

// On failure WriteAll has emptied the buffer through DropWrites, so the same bytes are not tried
// again at the next flush or at Close.
void RecordFile::FlushWrites() {
  if (writeBuf_.empty()) return;
  WriteAll(writeBuf_.data(), writeBuf_.size(), writeBufStart_);
  writeBuf_.clear();
}

// The position moves only after success, so a failed read can be repeated. A longer span is
// accepted, and only its first RecordSize() bytes are filled.
void RecordFile::Read(std::span<std::uint8_t> record) {
  RequireOpen();
  if (record.size() < recordSize_) throw std::invalid_argument("record buffer too small");
  CountFileOperation(hostPath_);
  ReadBytes(record.data(), recordSize_, pos_ * static_cast<std::int64_t>(recordSize_));
  ++pos_;
}

// A small record is usually only buffered here. A full disk may thus show up in a later Write,
// Read, Flush or Close, as an error about records accepted earlier.
void RecordFile::Write(std::span<const std::uint8_t> record) {
  RequireOpen();
  if (record.size() < recordSize_) throw std::invalid_argument("record buffer too small");
  CountFileOperation(hostPath_);
  WriteBytes(record.data(), recordSize_, pos_ * static_cast<std::int64_t>(recordSize_));
  ++pos_;
}

// Works for any record size as long as the block holds whole records: 1024 bytes in records of 128
// move the position by 8. An empty block changes nothing.
void RecordFile::ReadBlock(std::span<std::uint8_t> bytes) {
  RequireOpen();
  if (bytes.size() % recordSize_ != 0) throw std::invalid_argument("block of partial records");
  CountFileOperation(hostPath_);
  if (bytes.empty()) return;
  ReadBytes(bytes.data(), bytes.size(), pos_ * static_cast<std::int64_t>(recordSize_));
  pos_ += static_cast<std::int64_t>(bytes.size() / recordSize_);
}

void RecordFile::WriteBlock(std::span<const std::uint8_t> bytes) {
  RequireOpen();
  if (bytes.size() % recordSize_ != 0) throw std::invalid_argument("block of partial records");
  CountFileOperation(hostPath_);
  if (bytes.empty()) return;
  WriteBytes(bytes.data(), bytes.size(), pos_ * static_cast<std::int64_t>(recordSize_));
  pos_ += static_cast<std::int64_t>(bytes.size() / recordSize_);
}

void RecordFile::Flush() {
  RequireOpen();
  try {
    CountFileOperation(hostPath_);
  } catch (const IoError&) {
    // A failure raised by the count comes before any write, yet must leave the same state as a
    // failed write: buffer gone and writesLost_ set.
    DropWrites();
    throw;
  }
  FlushWrites();
}

void RecordFile::Truncate() {
  RequireOpen();
  if (readOnly_) Fail(kAccessDenied);
  CountFileOperation(hostPath_);
  const std::int64_t at = pos_ * static_cast<std::int64_t>(recordSize_);
  if (!writeBuf_.empty() && writeBufStart_ + static_cast<std::int64_t>(writeBuf_.size()) > at) {
    // Keeps only the buffered part before the cut. With a buffer starting at 1000, a cut at 1200
    // keeps 200 bytes, and one at 800 gives a negative length, raised to 0.
    writeBuf_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, at - writeBufStart_)));
  }
  readBuf_.clear();
  FlushWrites();
  CountWriteCall();
  if (ftruncate(fd_, static_cast<off_t>(at)) != 0) Fail(detail::TransferErrorCode(errno, true));
  sizeBytes_ = diskBytes_ = at;
}

// fsync covers only what the system has been given, so the buffer goes out first.
void RecordFile::Sync() {
  RequireOpen();
  CountFileOperation(hostPath_);
  FlushWrites();
  CountWriteCall();
  if (fsync(fd_) != 0) Fail(detail::TransferErrorCode(errno, true));
}

// Flushing changes the size and the modification time, so it comes before fstat. Writing through
// this object later outdates the result; take it after the last write.
FileIdentity RecordFile::Identity() {
  RequireOpen();
  FlushWrites();
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(kDiskReadError);
  return IdentityOf(st);
}

// Call it after opening, because every open method clears the flag through Forget.
void RecordFile::WriteBehind() {
  created_ = true;
}

void RecordFile::StartWriteBack() {
  RequireOpen();
  FlushWrites();
  // Only a start of write-out; a refusal changes nothing.
  sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// An error is held back until the descriptor is closed and the state reset, so the object can be
// used again even after a throw. The first failure is the one reported. writesLost_ is cleared as
// well, so WritesLost must be asked before closing.
void RecordFile::Close() {
  if (fd_ < 0) return;
  int failure = 0;
  try {
    FlushWrites();
  } catch (const IoError& e) {
    failure = e.Code();
  }
  if (close(fd_) != 0 && failure == 0) failure = detail::TransferErrorCode(errno, true);
  fd_ = -1;
  Forget();
  if (failure != 0) Fail(failure);
}

// unlink acts on the name itself: if it is a link, the link goes and its target stays.
void RecordFile::Erase() {
  Close();
  hostPath_ = HostPath(name_);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (hostPath_.empty()) Fail(kInvalidDrive);
  CountWriteCall();
  if (unlink(hostPath_.c_str()) != 0) Fail(detail::OpenErrorCode(hostPath_, errno));
}

void RecordFile::Rename(const std::string& newDosName) {
  Close();
  hostPath_ = HostPath(name_);
  std::string target = HostPath(newDosName);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (hostPath_.empty() || target.empty()) Fail(kInvalidDrive);
  // DOS never renamed over an existing file; callers erase first when they mean it.
  if (EntryExists(target) && !SameEntry(hostPath_, target)) Fail(kAccessDenied);
  CountWriteCall();
  if (rename(hostPath_.c_str(), target.c_str()) != 0) {
    Fail(detail::OpenErrorCode(hostPath_, errno));
  }
  // The object follows the file, so a later Reset or Erase acts on the new name.
  name_ = newDosName;
  hostPath_ = target;
}

bool IsStillTheFile(const std::string& dosName, const FileIdentity& expected) {
  const std::string path = HostPath(dosName);
  return !path.empty() && StillTheSameFile(path, expected);
}

namespace {

// False, with the temporary file removed, when `expected` is given and the
// target is no longer that file.
//
// `ownTemp`, when given, is the temporary file as its writer made it: a run
// beside this one that made a file of its own under the same temporary name
// has taken the name, and that half-written file must never be put in place.
bool Replace(const std::string& tempDosName, const std::string& targetDosName, bool keepOwnMode,
             const FileIdentity* expected, NewFileMode newFile = NewFileMode::kUsual,
             const FileIdentity* ownTemp = nullptr) {
  std::string temp = HostPath(tempDosName);
  std::string target = HostPath(targetDosName);
  std::string tempName = detail::ReportName(tempDosName, temp);
  std::string targetName = detail::ReportName(targetDosName, target);

  try {
    CountFileOperation(tempName);
    if (temp.empty()) throw IoError(kInvalidDrive, tempName);
    if (target.empty()) throw IoError(kInvalidDrive, targetName);
    struct stat st;
    int fd = detail::OpenRegularFile(temp, O_RDONLY | O_NOFOLLOW, st);
    if (fd < 0) throw IoError(detail::OpenErrorCode(temp, errno), tempName);
    // The whole identity, size and time included: a number of a file removed
    // may come back for the next one made.
    if (ownTemp != nullptr && IdentityOf(st) != *ownTemp) {
      close(fd);
      temp.clear();  // the other run's, to be left to it
      throw IoError(kAccessDenied, tempName);
    }
    if (!keepOwnMode) TakeOverAttributes(fd, target, newFile);
    try {
      CountFileOperation(tempName);
    } catch (const IoError&) {
      close(fd);
      throw;
    }
    CountWriteCall();
    if (fsync(fd) != 0) {
      int err = errno;
      close(fd);
      throw IoError(detail::TransferErrorCode(err, true), tempName);
    }
    close(fd);

    // As late as it can be: the new file is complete, the rename is next.
    if (expected != nullptr && !StillTheSameFile(target, *expected)) {
      unlink(temp.c_str());
      return false;
    }
    CountFileOperation(targetName);
    CountWriteCall();
    if (rename(temp.c_str(), target.c_str()) != 0) {
      throw IoError(detail::OpenErrorCode(target, errno), targetName);
    }
  } catch (const IoError&) {
    // Half a replacement is no use to anyone; the old file stays as it was.
    if (!temp.empty()) unlink(temp.c_str());
    throw;
  }
  SyncDirectoryOf(target, targetName);
  return true;
}

}  // namespace

void ReplaceFile(const std::string& tempDosName, const std::string& targetDosName, bool keepOwnMode,
                 const FileIdentity* ownTemp) {
  Replace(tempDosName, targetDosName, keepOwnMode, nullptr, NewFileMode::kUsual, ownTemp);
}

std::optional<FileIdentity> IdentityOfName(const std::string& dosName) {
  const std::string path = HostPath(dosName);
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

FileReplacement::FileReplacement(const std::string& tempDosName, std::string targetDosName,
                                 std::size_t recordSize, NewFileMode newFile)
    : target_(std::move(targetDosName)), newFile_(newFile) {
  file_.Assign(tempDosName);
  file_.Rewrite(recordSize, kPrivateFileMode);
}

// Covers both a writer that gave up and a commit that failed in Sync or Close, as committed_ is
// still false then. The file is closed before its name is removed.
FileReplacement::~FileReplacement() {
  if (committed_) return;
  try {
    file_.Close();
  } catch (const IoError&) {
    // It is removed anyway.
  }
  const std::string temp = HostPath(file_.Name());
  if (!temp.empty()) unlink(temp.c_str());
}

void FileReplacement::Commit(bool keepOwnMode) {
  file_.Sync();
  const FileIdentity own = file_.Identity();
  file_.Close();
  // From here on ReplaceFile removes the temporary file itself when it fails.
  committed_ = true;
  Replace(file_.Name(), target_, keepOwnMode, nullptr, newFile_, &own);
}

bool FileReplacement::CommitOver(const FileIdentity& expected) {
  file_.Sync();
  const FileIdentity own = file_.Identity();
  file_.Close();
  committed_ = true;
  return Replace(file_.Name(), target_, false, &expected, newFile_, &own);
}

}  // namespace platform

namespace platform {

// The DOS-name form; the two-argument overload expects a host path first. That overload counts the
// operation itself, so the count is made here only on the path that never reaches it.
void SyncDirectoryOf(const std::string& dosName) {
  const std::string path = HostPath(dosName);
  const std::string name = detail::ReportName(dosName, path);
  if (path.empty()) {
    CountFileOperation(name);
    throw IoError(kInvalidDrive, name);
  }
  SyncDirectoryOf(path, name);
}

// Keeps a reference, so the file must outlive the scan. The file's position runs ahead by whole
// blocks: after the first Next of a long scan it stands 256 records on, not 1. A negative count
// gives an empty scan.
RecordScan::RecordScan(RecordFile& file, std::int64_t count, std::size_t recordsPerBlock)
    : file_(file),
      left_(std::max<std::int64_t>(count, 0)),
      recordsPerBlock_(std::max<std::size_t>(recordsPerBlock, 1)) {}

// Reads only when the block is used up, that is, when at_ has reached its end. A scan of 600
// records takes blocks of 256, 256 and 88. If the file holds fewer records than promised,
// ReadBlock throws.
bool RecordScan::Fill() {
  if (at_ < block_.size()) return true;
  if (left_ == 0) return false;
  const auto records = static_cast<std::size_t>(
      std::min<std::int64_t>(left_, static_cast<std::int64_t>(recordsPerBlock_)));
  block_.resize(records * file_.RecordSize());
  file_.ReadBlock(block_);
  left_ -= static_cast<std::int64_t>(records);
  read_ += static_cast<std::int64_t>(records);
  at_ = 0;
  return true;
}

std::span<const std::uint8_t> RecordScan::Next() {
  if (!Fill()) return {};
  const std::size_t size = file_.RecordSize();
  std::span<const std::uint8_t> record(block_.data() + at_, size);
  at_ += size;
  // Records read, less those still waiting in the block, less this one. For the first record of
  // the second block that is 512 - 255 - 1 = 256.
  number_ = read_ - static_cast<std::int64_t>((block_.size() - at_) / size) - 1;
  return record;
}

// May be mixed with Next: after three calls of Next on a block of 256 it gives the other 253
// records, and the number is 256 - 253 = 3.
std::span<std::uint8_t> RecordScan::NextBlock() {
  if (!Fill()) return {};
  const std::size_t size = file_.RecordSize();
  std::span<std::uint8_t> records(block_.data() + at_, block_.size() - at_);
  number_ = read_ - static_cast<std::int64_t>(records.size() / size);
  // Marks the whole block as handed out; its bytes stay in place until the next call fills it
  // again.
  at_ = block_.size();
  return records;
}

}  // namespace platform
