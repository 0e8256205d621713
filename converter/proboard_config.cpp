#include "converter/proboard_config.h"

#include <array>
#include <cstdint>
#include <optional>

#include "converter/dos_names.h"
#include "formats/bbs_user.h"
#include "platform/record_file.h"
#include "platform/system.h"

namespace converter {

using formats::GetZeroText;

bool ReadProBoardConfig(std::string& userFilesPath) {
  std::optional<std::string> pb = platform::GetEnv("PB");
  // An empty PB would name "\CONFIG.PRO", the root of the host, which is
  // never ProBoard's directory here.
  if (!pb || pb->empty()) return false;
  platform::RecordFile config;
  config.Assign(InDirectory(*pb, "CONFIG.PRO"));
  if (!config.Reset(kProBoardConfigSize, platform::FileAccess::kReadOnly)) return false;
  std::array<std::uint8_t, kProBoardConfigSize> record{};
  config.Read(record);
  config.Close();
  userFilesPath = GetZeroText(record, kUserFilesPathOffset, kUserFilesPathField);
  if (userFilesPath.size() > kUserFilesPathMax) userFilesPath.resize(kUserFilesPathMax);
  return true;
}

}  // namespace converter
