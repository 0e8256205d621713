// libFuzzer target: any bytes as REPORT.TXT (lines split at LF, the first
// line giving the user's name and subscription date), filled in for a user.
// A line without a brace goes through as it is, and the report never grows
// beyond its template by more than the password block's rows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/keys.h"
#include "manager/passwords_report.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= bytes.size()) {
    std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    lines.push_back(bytes.substr(at, std::min<std::size_t>(end - at, 255)));
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = (kit::KitInit(), true);
  (void)started;
  std::vector<std::string> lines = Lines(std::string(reinterpret_cast<const char*>(data), size));
  const std::string name = lines.front().substr(0, 35);
  const std::string subDate = lines.front().size() > 35 ? lines.front().substr(35, 10) : "";
  lines.erase(lines.begin());

  kit::SiteCount = std::uint16_t(size % 81);
  const std::vector<std::string> report = manager::FillReport(
      lines, name, subDate, 1000000 + std::int32_t(size % 1000000), int(size % 6), size & 1);
  // A password block takes template lines as the frames of its rows, and
  // past the template's end at most a row for each of 80 sites.
  Check(report.size() <= lines.size() + 80);
  const bool plain = std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find('{') != std::string::npos;
  });
  if (plain) Check(report == lines);
  return 0;
}
