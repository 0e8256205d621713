/*
 * Turns the bytes of a whole file into rows of UTF-8 fields, or into one message that names the
 * line at fault. ReadCsv takes off a byte order mark, refuses control bytes, has AsUtf8 check or
 * convert the text, and only then lets Parser split it, so the parser sees nothing but UTF-8. The
 * first error ends the work and no rows come back. Parser moves a single position forward through
 * the text, and its reading methods rely on where the one before them left it.
 */
#include "manager/commands/csv_reader.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "manager/commands/command_values.h"
#include "platform/text_encoding.h"

namespace manager::commands {
namespace {

std::size_t LineOf(std::string_view text, std::size_t at) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

// The line of `at`, counted on from the last one asked for: rows are read
// forward, and counting from the start for each would cost the square of the
// file's size.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  std::size_t At(std::size_t at) {
    // A step back is counted afresh and leaves the counter where it was.
    if (at < at_) return LineOf(text_, at);
    line_ += static_cast<std::size_t>(std::count(text_.begin() + at_, text_.begin() + at, '\n'));
    at_ = at;
    return line_;
  }

 private:
  std::string_view text_;
  // These two move together: line_ is the line of at_, so At adds only the line feeds between the
  // old position and the new.
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

// Control bytes other than tab and the line ends are in no text file.
std::optional<std::size_t> FirstNonText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 128 up pass, as their meaning depends on the encoding. A zero byte is caught
    // here, so UTF-16 text with ASCII letters in it goes no further.
    if ((c < 32 && c != '\t' && c != '\r' && c != '\n') || c == 127) return i;
  }
  return std::nullopt;
}

// The length of the UTF-8 sequence at `at`, 0 when none begins there.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The top bits of the first byte give the length: 0xC3 masked with 0xE0 is 0xC0, so two bytes. A
  // continuation byte (0x80 to 0xBF) matches no case and gives 0.
  const std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
  // A sequence cut off by the end of the text counts as none, which also keeps the loop below
  // inside the text.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Where UTF-8 text shows: its first sequence beyond ASCII; and where it
// stops being UTF-8: its first byte that begins none.
struct Utf8Survey {
  std::optional<std::size_t> firstWide;
  std::optional<std::size_t> firstBroken;
};

Utf8Survey SurveyUtf8(std::string_view text) {
  // Cp437FromUtf8 would refuse letters without a CP437 form as well; here
  // only the encoding counts, so every code point is checked alone.
  Utf8Survey survey;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      if (!survey.firstBroken) survey.firstBroken = at;
      // Only one byte is passed over, so a good sequence right behind a broken one is still seen.
      ++at;
      continue;
    }
    if (length > 1 && !survey.firstWide) survey.firstWide = at;
    if (survey.firstWide && survey.firstBroken) break;
    at += length;
  }
  return survey;
}

struct EncodingName {
  CsvEncoding encoding;
  const char* option;  // as --encoding takes it
  const char* iconv;   // as iconv knows it
};
// kUtf8 has no entry, so CsvEncodingNamed gives nothing for it: UTF-8 is what is read when no
// encoding is named.
constexpr EncodingName kEncodings[] = {{CsvEncoding::kCp437, "cp437", "CP437"},
                                       {CsvEncoding::kLatin1, "latin1", "ISO-8859-1"},
                                       {CsvEncoding::kCp1252, "cp1252", "CP1252"}};

// Its callers ask only after ruling out kUtf8, the one value without an entry, so they do not
// reach the last return.
const EncodingName& NameOf(CsvEncoding encoding) {
  for (const EncodingName& each : kEncodings) {
    if (each.encoding == encoding) return each;
  }
  return kEncodings[0];
}

std::string Line(std::string_view text, std::size_t at) {
  return "line " + std::to_string(LineOf(text, at));
}

// The text as UTF-8, or nothing with the reason.
std::optional<std::string> AsUtf8(std::string_view text, CsvEncoding encoding, std::string& error) {
  const Utf8Survey survey = SurveyUtf8(text);
  if (encoding == CsvEncoding::kUtf8) {
    if (!survey.firstBroken) return std::string(text);
    error = Line(text, *survey.firstBroken) +
            ": not UTF-8 text; give its encoding with --encoding cp437, latin1 or cp1252";
    return std::nullopt;
  }
  const EncodingName& name = NameOf(encoding);
  // Both finds together mean that no single encoding fits the file, so the message gives a line
  // for each.
  if (survey.firstWide && survey.firstBroken) {
    error = Line(text, *survey.firstWide) + " is UTF-8 text and " +
            Line(text, *survey.firstBroken) + " is not: mixed encodings";
    return std::nullopt;
  }
  // Without this, the bytes 0xC3 0xA9 (one accented letter in UTF-8) would be read as two
  // characters of the named encoding and spoil the name.
  if (survey.firstWide) {
    error = Line(text, *survey.firstWide) + ": UTF-8 text, not " + name.option +
            "; read it without --encoding";
    return std::nullopt;
  }
  // On failure this is the place of the refused byte in the unconverted text, which the message
  // needs for both the line and the byte.
  std::size_t badAt = 0;
  std::optional<std::string> converted = platform::Utf8From(text, name.iconv, badAt);
  if (!converted) {
    char byte[8];
    (void)std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[badAt]));
    error = Line(text, badAt) + ": byte " + byte + " is no " + name.option + " character";
  }
  return converted;
}

}  // namespace

std::optional<CsvEncoding> CsvEncodingNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const EncodingName& each : kEncodings) {
    if (lower == each.option) return each.encoding;
  }
  return std::nullopt;
}

namespace {

// Works on a view, so the text must outlive the parser. After a field is read, at_ stands on a
// comma, on a row end or at the end of the text.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text), lines_(text) {}

  std::optional<std::vector<CsvRow>> Rows(std::string& error) {
    std::vector<CsvRow> rows;
    // A line end at the very end of the file starts no further row: "a,b\n" is one row.
    while (at_ < text_.size()) {
      CsvRow row;
      // Taken before the fields are read, since a quoted field may run over several lines.
      row.line = lines_.At(at_);
      if (!ReadRow(row.fields, error)) return std::nullopt;
      // An empty line reads as one empty field, and so does a row holding only "". A row of just a
      // comma has two fields and is kept.
      const bool blank = row.fields.size() == 1 && row.fields[0].empty();
      if (!blank) rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  // The end of the text ends a row too, so the last line needs no line end. A CR counts only with
  // an LF behind it.
  bool AtRowEnd() const {
    return at_ >= text_.size() || text_[at_] == '\n' ||
           (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n');
  }
  void SkipRowEnd() {
    if (at_ < text_.size() && text_[at_] == '\r') ++at_;
    if (at_ < text_.size() && text_[at_] == '\n') ++at_;
  }

  bool ReadRow(std::vector<std::string>& fields, std::string& error) {
    for (;;) {
      std::string field;
      if (!ReadField(field, error)) return false;
      fields.push_back(std::move(field));
      if (AtRowEnd()) {
        SkipRowEnd();
        return true;
      }
      // Nothing but a comma can stand here, as ReadField succeeds only before a comma or a row
      // end. After "a," at the end of the text the loop adds one more, empty field.
      ++at_;  // the comma
    }
  }

  bool ReadField(std::string& field, std::string& error) {
    if (at_ < text_.size() && text_[at_] == '"') return ReadQuoted(field, error);
    while (at_ < text_.size() && text_[at_] != ',' && !AtRowEnd()) {
      // A CR that gets this far has no LF behind it. Blanks are part of the field, so a quote
      // after a leading blank is refused here as well.
      if (text_[at_] == '"' || text_[at_] == '\r') {
        error = "line " + std::to_string(LineOf(text_, at_)) +
                ": a quote or CR inside a field "
                "that does not begin with a quote";
        return false;
      }
      field += text_[at_++];
    }
    return true;
  }

  bool ReadQuoted(std::string& field, std::string& error) {
    // Kept for the message: a quote never closed is noticed only at the end of the text, far from
    // where it began.
    const std::size_t opened = at_++;
    for (;;) {
      if (at_ >= text_.size()) {
        error = "line " + std::to_string(LineOf(text_, opened)) + ": a quote that is never closed";
        return false;
      }
      const char c = text_[at_++];
      if (c != '"') {
        field += c;
        continue;
      }
      // A doubled quote stands for one: "a""b" in the file gives a"b. A single one closes the
      // field.
      if (at_ < text_.size() && text_[at_] == '"') {
        field += '"';
        ++at_;
        continue;
      }
      if (at_ < text_.size() && text_[at_] != ',' && !AtRowEnd()) {
        error = "line " + std::to_string(LineOf(text_, at_)) +
                ": text after the closing quote of a field";
        return false;
      }
      return true;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  LineCounter lines_;
};

}  // namespace

std::optional<CsvText> ReadCsv(std::string_view text, CsvEncoding encoding, std::string& error) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    if (encoding != CsvEncoding::kUtf8) {
      error = std::string("line 1: a UTF-8 byte order mark, not ") + NameOf(encoding).option +
              "; read it without --encoding";
      return std::nullopt;
    }
    // The mark holds no line feed, so line numbers stay right without it.
    text.remove_prefix(3);
  }
  if (const std::optional<std::size_t> bad = FirstNonText(text)) {
    error = "line " + std::to_string(LineOf(text, *bad)) + ": byte " +
            std::to_string(static_cast<unsigned char>(text[*bad])) + " is in no text";
    return std::nullopt;
  }
  const std::optional<std::string> utf8 = AsUtf8(text, encoding, error);
  if (!utf8) return std::nullopt;
  CsvText csv;
  // The parser looks into `utf8`, which lives until the return. The fields are strings of their
  // own and outlast it.
  std::optional<std::vector<CsvRow>> rows = Parser(*utf8).Rows(error);
  if (!rows) return std::nullopt;
  csv.rows = std::move(*rows);
  return csv;
}

}  // namespace manager::commands
