#pragma once
// The run's side of PBTAVO.UND: from the moment the five files are open to
// the end of a complete run, every part of before-images the batches journal
// is copied to a temporary file beside PBTAVO.CFG; once all the run writes is
// on the disk, the digest of every record it rewrote or appended, as it left
// them, ends it, and it is renamed over PBTAVO.UND. A run that fails leaves the previous
// PBTAVO.UND, which no longer fits the files and so is refused by --undo.

#include <string>
#include <vector>

#include "converter/undo_file.h"
#include "converter/user_files.h"
#include "platform/record_file.h"

namespace converter {

class UndoRecorder {
 public:
  UndoRecorder() = default;
  ~UndoRecorder();
  UndoRecorder(const UndoRecorder&) = delete;
  UndoRecorder& operator=(const UndoRecorder&) = delete;

  // The five files of `userFilesPath`, just opened, as the run finds them.
  void Start(const std::string& userFilesPath, UserFiles& files);

  // For a small file beside PBTAVO.CFG that the run changes besides the user
  // files (PBTAVO.SEQ, say), called before it is written: its bytes now (or
  // that there is no such file) are kept, the digest covers the file as the
  // run leaves it, and --undo puts it back with the user files.
  void KeepExtraFile(const std::string& fileName);

  // After everything the run writes is on the disk: PBTAVO.UND is replaced,
  // the run's end `ranAt` in it.
  void Finish(const platform::DateTime& ranAt);

  // A run stopped or failed before it was complete: every batch it committed
  // and the extra files it wrote are put back as the run found them, from
  // the before-images on the disk, and the temporary file goes. Nothing when
  // the run has not started or is through. When it fails, the temporary file
  // stays for the next pass.
  void TakeBack();

 private:
  std::string userFilesPath_;
  platform::RecordFile temp_;
  std::vector<UndoExtraFile> extras_;
  journal::FileSizes sizesBefore_{};
  std::vector<TouchedRange> touched_;
  bool started_ = false;
};

}  // namespace converter
