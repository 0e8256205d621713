/*
 * Decides from a file's type, permission bits and owner whether it may be used to hold a secret,
 * and words the refusal when it may not. The first test that fails ends the check, so one problem
 * is reported at a time. ReadFailure and Trim serve the loaders afterwards, while they read a file
 * that passed.
 */
#include "kit/secret_file.h"

#include "kit/refusal.h"
#include "platform/io_error.h"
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
  // The mask covers the group and other bits: 0640 leaves 040 and is refused, 0600 leaves 0 and
  // passes.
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

std::string ReadFailure(const std::string& path, int dosCode) {
  return Refusal(path, 0,
                 "cannot be read (" + platform::DosErrorDescription(dosCode) +
                     "); check the disk and the file")
      .Said();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace kit
