// libFuzzer target: any bytes as the CSV file of `tavomgr add --from-csv`.
// The reader either refuses the file with a line that names where, or gives
// rows whose line numbers rise and stay within the file's lines, and whose
// fields hold no more bytes than the file (three times as many when it is
// read in an encoding of one byte a letter, each of which UTF-8 may need three).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "manager/commands/csv_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckRead(const std::string& text, manager::commands::CsvEncoding encoding,
               std::size_t growth) {
  std::string error;
  const auto csv = manager::commands::ReadCsv(text, encoding, error);
  if (!csv) {
    Check(error.rfind("line ", 0) == 0);
    return;
  }
  const std::size_t lines =
      1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::size_t last = 0, bytes = 0;
  for (const auto& row : csv->rows) {
    Check(row.line > last && row.line <= lines);
    last = row.line;
    for (const std::string& field : row.fields) bytes += field.size();
  }
  Check(bytes <= text.size() * growth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckRead(text, manager::commands::CsvEncoding::kUtf8, 1);
  CheckRead(text, manager::commands::CsvEncoding::kCp1252, 3);
  return 0;
}
