#include "converter/compiled_input.h"

namespace converter {

CompiledInput LoadCompiledInput(platform::RecordFile& open) {
  CompiledInput input;
  input.name = open.Name();
  open.Seek(0);
  input.bytes.resize(std::size_t(open.ByteSize()));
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
