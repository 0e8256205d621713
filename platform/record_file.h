#pragma once
// Files of fixed-size records, the way the DOS programs used them: opened for
// reading and writing, positioned by record number, read and written one
// record (or one block) at a time. Sequential work is buffered.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace platform {

// How Reset opens a file: a file that is only read is opened for reading, so
// that a copy or a share the program may not write works as well.
enum class FileAccess { kReadWrite, kReadOnly };

// The permission bits a new file asks for, less the umask; a file that holds
// what others must not read is written with kPrivateFileMode.
inline constexpr unsigned kNewFileMode = 0666;
inline constexpr unsigned kPrivateFileMode = 0600;

// What tells a file from another that has since taken its name, and from
// itself after some other program wrote it: its device and inode, its size
// and the time its data last changed.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;

  // The DOS name of the file; mapped through HostPath when opened.
  void Assign(const std::string& dosName);
  const std::string& Name() const { return name_; }

  // Opens an existing file for reading and writing (or reading only). Returns
  // false (without throwing) when it is missing, not a regular file (a FIFO
  // or a device is never waited on) or cannot be opened so. A write to a file
  // opened for reading only is IoError 5.
  bool Reset(std::size_t recordSize, FileAccess access = FileAccess::kReadWrite);
  // Creates the file anew: a stale file or symbolic link of the name is
  // removed first (a link is never written through), anything else of the
  // name is refused. Throws IoError on failure.
  void Rewrite(std::size_t recordSize, unsigned permissions = kNewFileMode);
  // Creates the file anew, for its owner alone (mode 600): whatever had the
  // name before - a stale file, a link - is removed, and the new file is made
  // in one step that neither follows a link nor opens a file someone else
  // made meanwhile. Throws IoError on failure.
  void CreatePrivate(std::size_t recordSize);
  bool IsOpen() const { return fd_ >= 0; }

  std::size_t RecordSize() const { return recordSize_; }
  // Whole records in the file; a partial record at the end is not counted.
  std::int64_t FileSize();
  // In bytes, a partial record at the end included.
  std::int64_t ByteSize();
  std::int64_t FilePos() const { return pos_; }
  bool Eof();
  void Seek(std::int64_t record);

  // One record of RecordSize() bytes at the current position. Reading past
  // the end throws IoError 100.
  void Read(std::span<std::uint8_t> record);
  void Write(std::span<const std::uint8_t> record);

  // Byte blocks for record size 1 (byte streams such as the compiled file).
  void ReadBlock(std::span<std::uint8_t> bytes);
  void WriteBlock(std::span<const std::uint8_t> bytes);

  // Hands the buffered writes to the system (no fsync). When that fails, what
  // was buffered is gone, as after any failed write.
  void Flush();
  // Ends the file at the current position; buffered writes beyond it never
  // reach the file.
  void Truncate();
  // Since the file was opened, a write failed and took buffered writes with
  // it: what the caller wrote may not all be in the file.
  bool WritesLost() const { return writesLost_; }
  // Writes what is buffered, forgets what was read ahead and takes the size
  // from the disk again, for a file that another program may have changed
  // while it stood open.
  void Refresh();
  // Flushes buffers and forces the data to the disk (fsync).
  void Sync();
  // Of the open file, with what is buffered written first: the file as this
  // program last left it.
  FileIdentity Identity();
  // Flushes buffers and starts the writing of the data to the disk without
  // waiting for it, so that a Sync to come has less to wait for.
  void StartWriteBack();
  // For a file that is to be synced: from now on what is written is handed
  // to the disk in slices as it goes, as for a file made by Rewrite.
  void WriteBehind();
  // Flushes and closes; harmless on a file that is not open.
  void Close();

  // For a file that one process writes a record at a time in place while
  // others read it: the writer's writes and the readers' reads each hold a
  // lock on the bytes they touch, so that a record being written is never
  // read half old and half new. Kept through Close and Reset.
  void SetSteadyReads(bool on) { steadyReads_ = on; }
  void SetLockedWrites(bool on) { lockedWrites_ = on; }

  // On the assigned name; the file must be closed.
  void Erase();
  void Rename(const std::string& newDosName);

 private:
  void FlushWrites();
  void DropWrites();
  [[noreturn]] void Fail(int dosError) const;
  void RequireOpen() const;
  void ReadBytes(std::uint8_t* out, std::size_t n, std::int64_t at);
  // Straight from and to the file; ReadSome stops at its end.
  std::size_t ReadSome(std::uint8_t* out, std::size_t n, std::int64_t at);
  std::size_t ReadOnce(std::uint8_t* out, std::size_t n, std::int64_t at);
  void ReadAll(std::uint8_t* out, std::size_t n, std::int64_t at);
  void WriteBytes(const std::uint8_t* data, std::size_t n, std::int64_t at);
  void WriteAll(const std::uint8_t* data, std::size_t n, std::int64_t at);
  bool AllocateZeros(const std::uint8_t* data, std::size_t n, std::int64_t at);
  void Forget();
  std::string name_;
  std::string hostPath_;
  int fd_ = -1;
  std::size_t recordSize_ = 1;
  std::int64_t pos_ = 0;  // in records
  // Read-ahead and write-behind buffers, in bytes of the file.
  std::vector<std::uint8_t> readBuf_;
  std::int64_t readBufStart_ = 0;
  std::int64_t readEnd_ = 0;  // where the last read ended, in bytes
  std::vector<std::uint8_t> writeBuf_;
  std::int64_t writeBufStart_ = 0;
  // Size in bytes including buffered writes; nothing else writes the file
  // while it is open, so it needs no system call per end-of-file test.
  std::int64_t sizeBytes_ = 0;
  std::int64_t diskBytes_ = 0;  // the same without what is still buffered
  // Made by Rewrite: written to be kept, so its data may go to the disk early.
  bool created_ = false;
  std::size_t unsubmitted_ = 0;  // bytes written since write-out was last started
  bool writesLost_ = false;
  bool readOnly_ = false;
  bool steadyReads_ = false;
  bool lockedWrites_ = false;
};

// The whole records of an open file from its current position, read a block
// of many at a time into one reused buffer, for the readers that walk a file:
// a pass over a large file costs a few large reads, not a call per record.
class RecordScan {
 public:
  static constexpr std::size_t kRecordsPerBlock = 256;
  // `count` records from the file's current position.
  RecordScan(RecordFile& file, std::int64_t count, std::size_t recordsPerBlock = kRecordsPerBlock);

  // The next record; empty once `count` records were handed out. Valid until
  // the next call.
  std::span<const std::uint8_t> Next();
  // The records not yet handed out of the block read last, or the next block
  // when there are none: whole records, empty at the end. They are the
  // scan's own until the next call, to be changed in place as the reader
  // likes (before it writes them elsewhere).
  std::span<std::uint8_t> NextBlock();
  // Of the record Next gave last, or of the first record NextBlock gave last:
  // its number counted from the scan's first record.
  std::int64_t Number() const { return number_; }

 private:
  bool Fill();
  RecordFile& file_;
  std::int64_t left_;  // records not yet read from the file
  std::size_t recordsPerBlock_;
  std::vector<std::uint8_t> block_;
  std::size_t at_ = 0;        // offset of the next record in block_
  std::int64_t read_ = 0;     // records read from the file so far
  std::int64_t number_ = -1;  // see Number
};

// Whether the DOS name still names the file `expected` describes, unchanged
// by any other program (see RecordFile::Identity).
bool IsStillTheFile(const std::string& dosName, const FileIdentity& expected);

// Replaces `target` by the complete file `temp`: `temp` takes the mode (and,
// where the process may give them, the owner and group) of the regular file
// it replaces, is synced, renamed over `target` in one atomic step and the
// directory is synced, so an interruption leaves either the old or the whole
// new file. A link at `target` is replaced, never followed. When it fails
// before the rename, `temp` is removed. Both are DOS names. The new file takes
// the mode and owner of the file it replaces (a new name: the usual mode for
// new files), unless `keepOwnMode` asks to keep the temporary file's own mode,
// as a file holding secrets does.
//
// `ownTemp`, when given, is the temporary file as its writer made it
// (IdentityOfName just after it was created): when another run has since
// made a file of its own under that name, the rename is refused (IoError 5)
// and that file is left to its writer.
void ReplaceFile(const std::string& tempDosName, const std::string& targetDosName,
                 bool keepOwnMode = false, const FileIdentity* ownTemp = nullptr);
// The file the DOS name names now (a link itself, not followed); nothing
// when there is none.
std::optional<FileIdentity> IdentityOfName(const std::string& dosName);

// A file written under a temporary name and put in the place of another once
// it is complete. The temporary file is created anew (see Rewrite), readable
// by its owner only until Commit gives it the mode of the file it replaces;
// if it is never committed, it is removed when this ends, so a failed write
// leaves nothing behind.
//
// `newFile` is the mode of the file when it takes a name that was free: a file
// that holds users' keys or passwords is for its owner alone whatever the
// umask says, while a file that replaces another keeps the mode the
// administrator gave that one.
enum class NewFileMode { kUsual, kPrivate };
class FileReplacement {
 public:
  FileReplacement(const std::string& tempDosName, std::string targetDosName, std::size_t recordSize,
                  NewFileMode newFile = NewFileMode::kUsual);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  RecordFile& File() { return file_; }
  // Flushes, syncs and closes the temporary file and replaces the target.
  // `keepOwnMode`: the new file stays readable by its owner only, as a file
  // that others must not change (or read) has to.
  void Commit(bool keepOwnMode = false);
  // The same, but only while the target is still the file `expected`
  // describes, the one the new file was made from: when another program has
  // put a file of its own there or written to it, nothing is renamed, the
  // temporary file is removed and the result is false.
  bool CommitOver(const FileIdentity& expected);

 private:
  RecordFile file_;
  std::string target_;
  NewFileMode newFile_;
  bool committed_ = false;
};

// Forces the directory entry of the file (its creation, renaming or
// removal) to the disk.
void SyncDirectoryOf(const std::string& dosName);

// The exit status of a process ended by the TAVO_EXIT_AT_WRITE test seam,
// which ends it at the nth system call that changes a file.
inline constexpr int kExitAtWriteStatus = 86;
// The same seam set from a test, for the Nth write from now on (0 clears it).
void ExitAtWriteCall(long n);

// Test seam: the Nth system call that changes a file from now on raises
// `signal` just before it is made, as a kill at that moment would (0 clears
// it).
void RaiseAtWriteCall(long n, int signal);

// Test seam: the Nth file operation from now on (open, read, write, sync,
// rename, erase; counted from 1) throws IoError with `dosError`. 0 clears it.
void FailFileOperationAfter(long n, int dosError = kDiskWriteError);

}  // namespace platform
