#pragma once
// CSV as RFC 4180 has it: fields split by commas, rows by LF or CR LF, a
// field in double quotes may hold commas, line ends and doubled quotes. The
// text is UTF-8 (a byte order mark is skipped) unless the administrator names
// another encoding; text that is not what it is said to be is refused with
// its line, never read as something else.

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
  std::vector<CsvRow> rows;  // blank lines left out; the fields in UTF-8
};

// The encodings `--encoding` names, and UTF-8.
enum class CsvEncoding { kUtf8, kCp437, kLatin1, kCp1252 };
// "cp437", "latin1" or "cp1252" in any letter case; nothing for another.
std::optional<CsvEncoding> CsvEncodingNamed(std::string_view name);

// Nothing, with "line N: ..." in `error`, for bad quoting, bytes that are
// no text or no text of the encoding, and for a file whose lines are in two
// encodings.
std::optional<CsvText> ReadCsv(std::string_view text, CsvEncoding encoding, std::string& error);

}  // namespace manager::commands
