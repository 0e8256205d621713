#pragma once
// CSV as RFC 4180 has it: fields split by commas, rows by LF or CR LF, a
// field in double quotes may hold commas, line ends and doubled quotes. The
// text is UTF-8 (a byte order mark is skipped) or, when it is not, code
// page 437; anything else is no text and is refused.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace manager::commands {

struct CsvRow {
  std::size_t line = 0;  // where the row begins, from 1
  std::vector<std::string> fields;
};

struct CsvText {
  bool utf8 = true;          // false: the fields are code page 437 bytes already
  std::vector<CsvRow> rows;  // blank lines left out
};

// Nothing, with "line N: ..." in `error`, for bad quoting or bytes that are
// no text.
std::optional<CsvText> ReadCsv(std::string_view text, std::string& error);

}  // namespace manager::commands
