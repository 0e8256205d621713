/*
 * Reads and writes text files through a stdio stream, under a name given beforehand by Assign.
 * Each way of opening first closes the previous file, turns the name into a host path, counts the
 * operation and gets a descriptor, which Adopt then makes the stream. A null file_ means closed,
 * and writing_ decides whether reading or writing is allowed, never both. Output is buffered, so a
 * write error may appear only in Close, and a caller that needs to know must call it rather than
 * leave it to the destructor.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_operations.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace platform {

using detail::CountFileOperation;

namespace {
constexpr std::size_t kMaxLine = 255;
// DOS editors ended text files with Ctrl-Z; the DOS run time read it as the end.
constexpr int kEndOfText = 0x1A;
}  // namespace

TextFile::~TextFile() {
  try {
    Close();
  } catch (const IoError&) {
    // A destructor cannot report; callers that care close explicitly.
  }
}

// Only the name is stored; the host path is worked out at the next open, so a file that is already
// open stays open.
void TextFile::Assign(const std::string& dosName) {
  name_ = dosName;
}

void TextFile::Fail(int dosError) const {
  throw IoError(dosError, detail::ReportName(name_, hostPath_));
}

void TextFile::RequireOpen(bool forWriting) const {
  // The null check comes first because writing_ keeps its last value after Close and means nothing
  // while no file is open.
  if (file_ == nullptr) Fail(kFileNotOpen);
  if (forWriting != writing_) Fail(forWriting ? kFileNotOpenForOutput : kFileNotOpenForInput);
}

// Takes over a descriptor as the open file; false (closing it) when none.
bool TextFile::Adopt(int fd, const char* mode, bool writing) {
  if (fd < 0) return false;
  // From here on the stream owns the descriptor and fclose closes it; when fdopen fails it is
  // still ours and has to be closed by hand.
  file_ = fdopen(fd, mode);
  if (file_ == nullptr) {
    close(fd);
    return false;
  }
  writing_ = writing;
  lastLineCut_ = false;
  return true;
}

bool TextFile::Reset() {
  Close();
  hostPath_ = HostPath(name_);
  // The count may throw, so it comes after the old file is closed and before the new one is
  // opened: a failure here leaves the object closed.
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (hostPath_.empty()) return false;
  struct stat st;
  return Adopt(detail::OpenRegularFile(hostPath_, O_RDONLY, st), "rb", false);
}

void TextFile::Rewrite() {
  Close();
  hostPath_ = HostPath(name_);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  // An empty host path means the name could not be mapped. Rewrite throws for it, while the other
  // three ways of opening return false.
  if (hostPath_.empty()) Fail(kInvalidDrive);
  int fd = detail::CreateFresh(hostPath_, 0666);
  if (fd < 0) Fail(detail::OpenErrorCode(hostPath_, errno));
  if (!Adopt(fd, "wb", true)) Fail(detail::OpenErrorCode(hostPath_, errno));
}

bool TextFile::Append() {
  Close();
  hostPath_ = HostPath(name_);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (hostPath_.empty()) return false;
  struct stat st;
  return Adopt(detail::OpenRegularFile(hostPath_, O_WRONLY | O_APPEND | O_NOFOLLOW, st), "ab",
               true);
}

bool TextFile::CreateNew(unsigned permissions) {
  Close();
  hostPath_ = HostPath(name_);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (hostPath_.empty()) return false;
  int fd =
      open(hostPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
  if (fd < 0) return false;
  // The umask may have taken bits away, never added any; set exactly these.
  fchmod(fd, permissions);
  return Adopt(fd, "wb", true);
}

// Takes characters up to LF and keeps a CR back until the next one is known. In "one\r\n" LF
// follows, so the CR is dropped; in "cr\rinside" an i follows, so the CR is added first.
bool TextFile::ReadLine(std::string& line) {
  RequireOpen(false);
  line.clear();
  lastLineCut_ = false;
  bool any = false;
  bool cr = false;  // a CR held back: it ends the line only when LF follows
  int c;
  while ((c = std::getc(file_)) != EOF) {
    // The mark is put back so that later calls of ReadLine and Eof meet it again; otherwise the
    // next read would carry on into the text behind it.
    if (c == kEndOfText) {
      // One character of push-back is always there after a read.
      (void)std::ungetc(c, file_);
      break;
    }
    // Set only after the end mark is ruled out, so a blank line returns true with an empty string,
    // while a file that stops at the mark returns false.
    any = true;
    if (c == '\n') break;
    if (cr) {
      if (line.size() < kMaxLine)
        line += '\r';
      else
        lastLineCut_ = true;
    }
    cr = c == '\r';
    if (cr) continue;
    // Reading goes on past 255 characters without storing them, so that the next call starts at
    // the next line and not in the rest of this one.
    if (line.size() < kMaxLine) {
      line += static_cast<char>(c);
    } else {
      lastLineCut_ = true;
    }
  }
  // getc returns EOF for a read error as well as for the end, and only ferror tells them apart.
  if (std::ferror(file_)) Fail(kDiskReadError);
  return any;
}

// Looks one character ahead and puts it back, so ReadLine misses nothing. Ctrl-Z counts as the end
// even with data behind it.
bool TextFile::Eof() {
  RequireOpen(false);
  int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) Fail(kDiskReadError);
    return true;
  }
  (void)std::ungetc(c, file_);
  return c == kEndOfText;
}

void TextFile::Write(std::string_view text) {
  RequireOpen(true);
  CountFileOperation(detail::ReportName(name_, hostPath_));
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    Fail(detail::TransferErrorCode(errno, true));
  }
}

void TextFile::WriteLine(std::string_view text) {
  // Text and line end go out in a single Write, so they count as one file operation.
  std::string line(text);
  line += "\r\n";
  Write(line);
}

void TextFile::Close() {
  if (file_ == nullptr) return;
  bool failed = false;
  int err = 0;
  if (writing_) {
    detail::CountWriteCall();
    // Flushing separately lets the error be saved before fclose can change errno. The stream is
    // closed even if the flush failed, and the first error is the one reported.
    failed = std::fflush(file_) != 0;
    err = errno;
  }
  if (std::fclose(file_) != 0 && !failed && writing_) {
    failed = true;
    err = errno;
  }
  // Cleared before Fail throws, so neither a second Close nor the destructor can close the same
  // stream again.
  file_ = nullptr;
  if (failed) Fail(detail::TransferErrorCode(err, true));
}

}  // namespace platform
