#pragma once
// The passwords report: REPORT.TXT filled in for one user and written to a
// file named after him in the current directory, then copied to the printer.
// The outcome is told in a message box.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/keys.h"

namespace manager {

inline constexpr char kReportTemplateName[] = "REPORT.TXT";
inline constexpr char kReportTempName[] = "~REPORT.TMP";

// The first word of the name (at most 5 characters) and the first 3 of the
// second, upper-cased, then ".TXT": JOHN SMITH gives JOHNSMI.TXT. The name
// comes from a user, so only letters (those of code page 437 too, written in
// UTF-8: "Jörg Müller" gives JÖRGMÜL.TXT) and digits are kept and every other
// byte becomes "_" (an empty result is "_"): the report never leaves the
// current directory and is never a hidden file.
std::string ReportFileName(std::string_view name);

// The report lines for a template's lines: "{NAME}", "{SUBDATE}" or
// "{PASSWORDS}" (in any case, one per line, looked for in that order)
// replaced, the password block framed by as many template lines as it has
// rows. `subDate` is canonical text, shown in European order when asked.
std::vector<std::string> FillReport(const std::vector<std::string>& templateLines,
                                    std::string_view name, std::string_view subDate,
                                    kit::UserKey baseKey, int updateAction, bool europeanOrder);

// `name` without site tag, `subDate` canonical text (DateToText), `baseKey`
// BaseUserKey of the decoded key, `updateAction` the user's (the passwords
// of actions 2 and 4 come from the sites' second keys). The report holds every password of the
// user: it is created readable by its owner only, under a temporary name
// that is renamed over an older report, so a link planted at the report's
// name is replaced, never written through.
void PasswordsReport(std::string_view name, std::string_view subDate, kit::UserKey baseKey,
                     int updateAction, bool europeanOrder);

// The report written as PasswordsReport writes it, without a box and without
// printing it.
struct LetterResult {
  enum Kind { kWritten, kNoTemplate, kNoSiteKeys } kind = kWritten;
  std::string fileName;
  std::string error;  // kNoSiteKeys: the refusal of the site keys, with its fix
};
LetterResult WritePasswordsLetter(std::string_view name, std::string_view subDate,
                                  kit::UserKey baseKey, int updateAction, bool europeanOrder);
// The letter's lines (code page 437, without line ends) as
// WritePasswordsLetter writes them, for a copy in another form; nothing, with
// the refusal in `result`, when REPORT.TXT or the site keys are missing.
std::optional<std::vector<std::string>> PasswordsLetterLines(std::string_view name,
                                                             std::string_view subDate,
                                                             kit::UserKey baseKey, int updateAction,
                                                             bool europeanOrder,
                                                             LetterResult& result);
// Whether the report can be written now: REPORT.TXT there and the site keys
// taken. The same refusals as WritePasswordsLetter, before anything changes.
LetterResult LetterReady();
// Copies a written report to the printer; false when the spooler is missing
// or did not take the job.
bool PrintLetter(const std::string& fileName);

}  // namespace manager
