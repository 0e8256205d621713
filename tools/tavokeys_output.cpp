/*
 * Delivers a command's output and deletes the files it abandons.
 */
#include "tools/tavokeys_output.h"

#include "platform/io_error.h"
#include "platform/record_file.h"
#include "platform/system.h"

namespace tavokeys {

bool Print(const std::string& text, std::string& reason) {
  return platform::WriteStandardOutput(text, reason) && platform::CloseStandardOutput(reason);
}

void EraseQuietly(const std::string& path) {
  platform::RecordFile file;
  file.Assign(path);
  try {
    // An IoError escaping here would replace the Refusal that the signing code throws next.
    file.Erase();
  } catch (const platform::IoError&) {
  }
}

}  // namespace tavokeys
