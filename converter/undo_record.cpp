#include "converter/undo_record.h"

#include "converter/dos_names.h"
#include "platform/file_digest.h"
#include "platform/paths.h"

namespace converter {

using formats::kUserFileCount;
using formats::kUserFileNames;

UndoRecorder::~UndoRecorder() {
  if (!started_) return;
  // A run that did not end well keeps no undo of its own.
  try {
    temp_.Close();
    temp_.Erase();
  } catch (...) {
  }
}

void UndoRecorder::Start(const std::string& userFilesPath, UserFiles& files) {
  userFilesPath_ = userFilesPath;
  journal::FileSizes sizes{};
  std::array<platform::RecordFile*, kUserFileCount> open = files.Files();
  for (std::size_t i = 0; i < kUserFileCount; ++i) sizes[i] = open[i]->ByteSize();
  temp_.Assign(platform::ProgramDirectory() + kUndoTempName);
  // Before it is made: a creation that fails half-way (a full disk) leaves
  // no empty file behind either.
  started_ = true;
  temp_.CreatePrivate(1);
  temp_.WriteBlock(journal::HeaderBytes(journal::kUndoMagic, userFilesPath, sizes));
  files.CopyNotesTo([this](std::span<const std::uint8_t> notes) { temp_.WriteBlock(notes); });
}

void UndoRecorder::KeepExtraFile(const std::string& fileName) {
  for (const UndoExtraFile& kept : extras_) {
    if (kept.name == fileName) return;
  }
  UndoExtraFile extra;
  extra.name = fileName;
  platform::RecordFile file;
  file.Assign(platform::ProgramDirectory() + fileName);
  if (file.Reset(1, platform::FileAccess::kReadOnly)) {
    extra.existed = true;
    extra.bytes.resize(std::size_t(file.ByteSize()));
    file.ReadBlock(extra.bytes);
    file.Close();
  }
  extras_.push_back(std::move(extra));
}

void UndoRecorder::Finish(const platform::DateTime& ranAt) {
  std::vector<std::string> extraNames;
  for (const UndoExtraFile& extra : extras_) extraNames.push_back(extra.name);
  const std::vector<std::string> names = DigestedFiles(userFilesPath_, extraNames);
  journal::FileSizes sizes{};
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    platform::RecordFile file;
    file.Assign(names[i]);
    if (file.Reset(1, platform::FileAccess::kReadOnly)) sizes[i] = file.ByteSize();
  }
  temp_.WriteBlock(UndoDoneBytes(ranAt, sizes, platform::StampedDigestOfFiles(names), extras_));
  temp_.Close();
  started_ = false;
  // Mode 600 as made: it holds every converted user's password.
  platform::ReplaceFile(temp_.Name(), platform::ProgramDirectory() + kUndoFileName, true);
}

}  // namespace converter
