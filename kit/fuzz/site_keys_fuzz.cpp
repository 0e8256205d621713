// Any bytes as SITEKEYS.CFG: LoadSiteKeys must give a table or a one-line
// refusal naming the file, and a table it gives must read back the same when
// written out as SITE<n>=<key>,<second key> lines and its SIGNER line.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "kit/site_keys.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// One directory for the whole process, removed when it ends.
struct TempDirectory {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("tavo-site-keys-fuzz-" + std::to_string(std::random_device{}()));
  TempDirectory() { std::filesystem::create_directories(path); }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string WriteOwnerOnly(const std::string& name, const std::string& content) {
  static const TempDirectory directory;
  std::string path = (directory.path / name).string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return path;
}

std::optional<kit::SiteKeys> Load(const std::string& path) {
  std::string error;
  std::optional<kit::SiteKeys> keys = kit::LoadSiteKeys(path, error);
  if (!keys) {
    Check(!error.empty());
    Check(error.rfind(path, 0) == 0);
    Check(error.find('\n') == std::string::npos);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<kit::SiteKeys> keys =
      Load(WriteOwnerOnly("SITEKEYS.CFG", std::string(reinterpret_cast<const char*>(data), size)));
  if (!keys) return 0;
  std::string lines;
  for (int site = 1; site <= 80; ++site) {
    if (!keys->Has(site)) continue;
    lines += "SITE" + std::to_string(site) + "=" + std::to_string(keys->Key(site)) + "," +
             std::to_string(keys->SecondKey(site)) + "\r\n";
  }
  if (keys->signer) lines += "SIGNER=" + platform::ToBase64(*keys->signer) + "\r\n";
  const std::optional<kit::SiteKeys> again = Load(WriteOwnerOnly("AGAIN.CFG", lines));
  Check(again.has_value());
  Check(again->present == keys->present && again->first == keys->first &&
        again->second == keys->second && again->signer == keys->signer);
  return 0;
}
