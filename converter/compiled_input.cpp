#include "converter/compiled_input.h"

#include <new>

#include "platform/system.h"

namespace converter {

CompiledInput LoadCompiledInput(platform::RecordFile& open) {
  CompiledInput input;
  input.name = open.Name();
  const std::int64_t size = open.ByteSize();
  // Anyone who can write where the file is left can make it of any size (a
  // sparse file costs nothing): one the run could not hold is not read into
  // memory the BBS beside it needs, and ends the run as too little memory does.
  if (static_cast<std::uint64_t>(size) >= platform::FreeMemory()) throw std::bad_alloc();
  open.Seek(0);
  input.bytes.resize(std::size_t(size));
  open.ReadBlock(input.bytes);
  open.Close();
  input.signatureRead =
      formats::ReadSignatureFile(formats::SignatureFileBeside(input.name), input.signature);
  return input;
}

bool LoadCompiledInput(const std::string& dosName, CompiledInput& input) {
  platform::RecordFile file;
  file.Assign(dosName);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) return false;
  input = LoadCompiledInput(file);
  return true;
}

}  // namespace converter
