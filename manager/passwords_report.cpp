#include "manager/passwords_report.h"

#include <algorithm>
#include <vector>

#include "kit/text_dates.h"
#include "manager/message_boxes.h"
#include "manager/site_passwords.h"
#include "manager/typed_values.h"
#include "platform/console_cp437.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "platform/system.h"
#include "platform/text_file.h"

namespace manager {
namespace {

constexpr std::string_view kNameKey = "{NAME}";
constexpr std::string_view kSubDateKey = "{SUBDATE}";
constexpr std::string_view kPasswordsKey = "{PASSWORDS}";
constexpr int kPerRow = 5;
constexpr std::size_t kEntryWidth = 15;
// Octal mode: the owner may read and write, nobody else anything, since the report holds passwords
// in plain text.
constexpr unsigned kOwnerOnly = 0600;

std::string_view From(std::string_view text, std::size_t at) {
  return at < text.size() ? text.substr(at) : std::string_view{};
}

std::string CutBeforeSpace(std::string_view text) {
  return std::string(text.substr(0, text.find(' ')));
}

std::string EuropeanOrder(std::string_view canonical) {
  // Swaps the first two groups of three: "12/31/99" becomes "31/12/99". A shorter text has no such
  // groups and stays as it is.
  if (canonical.size() < 6) return std::string(canonical);
  return std::string(canonical.substr(3, 3)) + std::string(canonical.substr(0, 3)) +
         std::string(canonical.substr(6));
}

// The first p-1 columns of a template line that frames a row of the block,
// filled with blanks where the line is shorter, so that every row's entries
// start in the placeholder's column.
std::string LeftOfBlock(std::string_view frame, std::size_t p0) {
  std::string left(frame.substr(0, std::min(p0, frame.size())));
  left.resize(p0, ' ');
  return left;
}

struct Filler {
  const std::vector<std::string>& lines;
  std::string_view name, subDate;
  kit::UserKey key;
  int updateAction;
  bool european;
  std::vector<std::string> out;

  void PasswordBlock(std::size_t& at, std::size_t p0) {
    std::string_view frame = lines[at];
    const int sites = kit::SiteCount;
    if (sites == 0) {
      out.push_back(std::string(frame.substr(0, p0)) +
                    std::string(From(frame, p0 + kPasswordsKey.size())));
      return;
    }
    std::string row(frame.substr(0, p0));
    std::size_t written = p0;
    for (int i = 1; i <= sites; ++i) {
      row += PasswordEntry(key, i, updateAction);
      written += kEntryWidth;
      if (i % kPerRow != 0 && i != sites) continue;
      row += From(frame, written);
      out.push_back(std::move(row));
      if (i == sites) break;
      // The next template line frames the next row; past the template's
      // end the frame is empty.
      frame = at + 1 < lines.size() ? std::string_view(lines[++at]) : std::string_view{};
      row = LeftOfBlock(frame, p0);
      written = p0;
    }
  }

  void Line(std::size_t& at) {
    const std::string& line = lines[at];
    const std::string upper = kit::UpperText(line);
    // One placeholder is replaced per line, at its first occurrence, the name before the date and
    // the date before the passwords; whatever else the line holds is copied as text.
    if (const std::size_t p = upper.find(kNameKey); p != std::string::npos) {
      out.push_back(line.substr(0, p) + std::string(name) +
                    std::string(From(line, p + kNameKey.size())));
    } else if (const std::size_t q = upper.find(kSubDateKey); q != std::string::npos) {
      const std::string date = european ? EuropeanOrder(subDate) : std::string(subDate);
      out.push_back(line.substr(0, q) + date + std::string(From(line, q + kSubDateKey.size())));
    } else if (const std::size_t r = upper.find(kPasswordsKey); r != std::string::npos) {
      PasswordBlock(at, r);
    } else {
      out.push_back(line);
    }
  }
};

std::vector<std::string> ReadTemplate(platform::TextFile& file) {
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  return lines;
}

// The new report under a temporary name, then renamed over the old one in
// one step: an interruption leaves the old report or the whole new one.
void WriteReport(const std::string& fileName, const std::vector<std::string>& lines) {
  // A temporary file left by an interrupted run, or anything planted under
  // its name, goes first; the new one is then created exclusively.
  platform::RecordFile stale;
  stale.Assign(kReportTempName);
  try {
    stale.Erase();
  } catch (const platform::IoError&) {
    // There was none.
  }
  platform::TextFile temp;
  temp.Assign(kReportTempName);
  if (!temp.CreateNew(kOwnerOnly))
    throw platform::IoError(platform::kAccessDenied, kReportTempName);
  // A letter written beside this one (a verb while the manager is open)
  // takes the same temporary name: only this run's own file may become
  // this user's letter.
  const std::optional<platform::FileIdentity> made = platform::IdentityOfName(kReportTempName);
  for (const std::string& line : lines) temp.WriteLine(line);
  temp.Close();
  std::optional<platform::FileIdentity> own = platform::IdentityOfName(kReportTempName);
  if (made && own && (own->device != made->device || own->inode != made->inode)) {
    throw platform::IoError(platform::kAccessDenied, kReportTempName);
  }
  platform::ReplaceFile(kReportTempName, fileName, /*keepOwnMode=*/true,
                        made && own ? &*own : nullptr);
}

}  // namespace

namespace {

// A letter of the name in the file name, upper-cased; a CP437 letter such as
// "ö" stays a letter ("Ö", in UTF-8), as a sysop reads the name. Anything
// else - a slash, a dot, a control byte, a sign - becomes "_".
void AppendFileNameLetter(std::string& out, std::uint8_t byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
      (byte >= '0' && byte <= '9')) {
    out += kit::UpperText(std::string(1, char(byte)));
    return;
  }
  if (byte < 0x80) {
    out += '_';
    return;
  }
  char32_t letter = platform::cp437::ToUnicode(byte);
  // The code page's accented letters all lie in Latin-1's letters; its
  // Greek and its signs are no letters of a name.
  const bool latin = letter >= 0xC0 && letter <= 0xFF && letter != 0xD7 && letter != 0xF7;
  if (!latin) {
    out += '_';
    return;
  }
  // Small letters lie 0x20 above their capitals; "ß" and "ÿ" have none here.
  if (letter >= 0xE0 && letter != 0xF7 && letter != 0xFF) letter -= 0x20;
  platform::cp437::AppendUtf8(out, letter);
}

}  // namespace

bool PrintLetter(const std::string& fileName) {
  platform::TextFile report;
  report.Assign(fileName);
  // The report is opened before the printer, so a missing file throws without starting a print
  // job. False is kept for a printer that fails to open or to close.
  if (!report.Reset()) throw platform::IoError(platform::kFileNotFound, fileName);
  platform::Printer printer;
  if (!printer.Open()) return false;
  std::string line;
  while (report.ReadLine(line)) printer.WriteLine(line);
  // The form feed ejects the last page.
  printer.Write("\f");
  return printer.Close();
}

std::string ReportFileName(std::string_view name) {
  const std::string first = CutBeforeSpace(name.substr(0, 5));
  std::string_view rest = From(name, 5);
  if (const std::size_t space = rest.find(' '); space != std::string_view::npos) {
    rest = rest.substr(space + 1);
  }
  const std::string picked = first + CutBeforeSpace(rest.substr(0, 3));
  std::string base;
  for (const char c : picked) AppendFileNameLetter(base, std::uint8_t(c));
  if (base.empty()) base = "_";
  return base + ".TXT";
}

std::vector<std::string> FillReport(const std::vector<std::string>& templateLines,
                                    std::string_view name, std::string_view subDate,
                                    kit::UserKey baseKey, int updateAction, bool europeanOrder) {
  Filler filler{templateLines, name, subDate, baseKey, updateAction, europeanOrder, {}};
  for (std::size_t at = 0; at < templateLines.size(); ++at) filler.Line(at);
  return std::move(filler.out);
}

// Makes the same two checks as WritePasswordsLetter, in the same order, but writes no report.
LetterResult LetterReady() {
  platform::TextFile source;
  source.Assign(kReportTemplateName);
  if (!source.Reset()) return {LetterResult::kNoTemplate, {}, {}};
  LetterResult ready;
  if (!LoadSiteKeysOnce(ready.error)) ready.kind = LetterResult::kNoSiteKeys;
  return ready;
}

std::optional<std::vector<std::string>> PasswordsLetterLines(std::string_view name,
                                                             std::string_view subDate,
                                                             kit::UserKey baseKey, int updateAction,
                                                             bool europeanOrder,
                                                             LetterResult& result) {
  result.fileName = ReportFileName(name);
  platform::TextFile source;
  source.Assign(kReportTemplateName);
  if (!source.Reset()) {
    result.kind = LetterResult::kNoTemplate;
    return std::nullopt;
  }
  if (!LoadSiteKeysOnce(result.error)) {
    result.kind = LetterResult::kNoSiteKeys;
    return std::nullopt;
  }
  const std::vector<std::string> lines = ReadTemplate(source);
  source.Close();
  return FillReport(lines, name, subDate, baseKey, updateAction, europeanOrder);
}

LetterResult WritePasswordsLetter(std::string_view name, std::string_view subDate,
                                  kit::UserKey baseKey, int updateAction, bool europeanOrder) {
  LetterResult result;
  const std::optional<std::vector<std::string>> lines =
      PasswordsLetterLines(name, subDate, baseKey, updateAction, europeanOrder, result);
  if (lines) WriteReport(result.fileName, *lines);
  return result;
}

void PasswordsReport(std::string_view name, std::string_view subDate, kit::UserKey baseKey,
                     int updateAction, bool europeanOrder) {
  const LetterResult letter =
      WritePasswordsLetter(name, subDate, baseKey, updateAction, europeanOrder);
  if (letter.kind == LetterResult::kNoTemplate) {
    ShowMessageBox("Can't find the file REPORT.TXT");
    return;
  }
  if (letter.kind == LetterResult::kNoSiteKeys) {
    ShowMessageBox("No passwords: the site keys are refused", letter.error);
    return;
  }
  const std::string& fileName = letter.fileName;
  if (!PrintLetter(fileName)) PostStatusNotice(fileName + " was not printed: no printer (lp)");
  ShowMessageBox(fileName + " created");
}

}  // namespace manager
