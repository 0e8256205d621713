// Any bytes as USERS.SIG: the reader gives the file's values or nothing,
// never reads beyond what it was given, and what it gives is written back
// by the compile's writer to a text it reads as the same values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/signature_file.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<formats::SignatureFile> file = formats::ParseSignatureFile(text);
  if (!file) return 0;
  Check(size <= formats::kMaxSignatureFileSize);
  Check(file->sequence >= 1 && file->sequence <= formats::kMaxSequence);
  Check(file->compiledSize >= 0);
  const std::string written = formats::SignatureFileText(*file);
  Check(formats::ParseSignatureFile(written) == file);
  // The writer's form is the only one, but for the line ends.
  const auto withoutCr = [](std::string_view t) {
    std::string bare;
    for (char c : t) {
      if (c != '\r') bare += c;
    }
    return bare;
  };
  Check(withoutCr(written) == withoutCr(text));
  return 0;
}
