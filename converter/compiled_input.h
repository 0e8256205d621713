#pragma once
// USERS.TVO and the USERS.SIG beside it, held whole in memory the run owns.
// The signature check, the check of the file's whole structure and the
// conversion all read these bytes and nothing else: a file rewritten in
// place on the disk while the run goes on cannot slip bytes past the check.
// A caller that already holds the pair (downloaded, say) hands it to the run
// as it is; otherwise the run loads it from the path of its settings.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/signature_file.h"
#include "platform/record_file.h"

namespace converter {

struct CompiledInput {
  std::string name;  // the DOS name it stands for, in messages
  std::vector<std::uint8_t> bytes;
  formats::SignatureRead signatureRead = formats::SignatureRead::kMissing;
  formats::SignatureFile signature;
};

// The open compiled file (record size 1) read whole and closed, and USERS.SIG
// beside it read as it is now. A read that fails throws platform::IoError.
CompiledInput LoadCompiledInput(platform::RecordFile& open);
// The same from a DOS name; false, with `input` untouched, when the file
// cannot be opened.
bool LoadCompiledInput(const std::string& dosName, CompiledInput& input);

}  // namespace converter
