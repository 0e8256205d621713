#include "kit/secret_file.h"

#include "platform/paths.h"
#include "platform/system.h"

namespace kit {

SecretFileCheck CheckSecretFile(const std::string& path, const std::string& notRegularFix,
                                std::string& problem) {
  problem.clear();
  const platform::FileInfo info = platform::GetFileInfo(path);
  if (!info.exists) return SecretFileCheck::kMissing;
  if (!info.regular) {
    problem = "not a regular file; " + notRegularFix;
    return SecretFileCheck::kRefused;
  }
  if ((info.permissions & 077) != 0) {
    problem = "readable or writable by group or others; run chmod 600 " + path;
    return SecretFileCheck::kRefused;
  }
  // Root may hold it for anyone.
  const unsigned user = platform::UserId();
  if (info.owner != user && info.owner != 0) {
    problem = "owned by another user; run chown " + std::to_string(user) + " " + path;
    return SecretFileCheck::kRefused;
  }
  return SecretFileCheck::kUsable;
}

}  // namespace kit
