/*
 * Builds the text of each PBTAVO.LOG entry and appends it to the log, creating the file when its
 * name is free. The line builders only format, and each ends its entry with an empty string, the
 * separator by which ShowLog tells entries apart. AppendToRunLog is the one place here that opens
 * and writes the file; WriteRunLog and LogCommittedWork both go through it. It reports trouble
 * either as false or as a platform::IoError, and LogCommittedWork turns both into a message.
 */
#include "converter/run_log.h"

#include "converter/converter_run.h"
#include "converter/dos_names.h"
#include "converter/log_notice.h"
#include "converter/site_start.h"
#include "converter/year_overflow.h"
#include "kit/colors.h"
#include "kit/glyphs.h"
#include "kit/text_dates.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace converter {

namespace {

using namespace kit::glyph;

// Must stand before kLast, which is built from it: these constants are initialised in the order
// they are defined.
const std::string kCorner = Text({kBottomLeft, kHorizontal, kHorizontal}) + "> ";
const std::string kBranch = "      " + Text({kVerticalRight, kHorizontal, kHorizontal}) + "> ";
const std::string kLast = "      " + kCorner;

}  // namespace

std::string RunLogName(const std::string& logPath) {
  return InDirectory(logPath, "PBTAVO.LOG");
}

std::vector<std::string> RunLogLines(const ConversionCounts& counts,
                                     const platform::DateTime& now) {
  std::string started = kCorner + "PBTAVO started at " + kit::LogMoment(now);
  const bool mended = counts.mended > 0;
  // The corner closes the list, so the deleted line takes it only when no mended line follows.
  // With mended 0 the entry is five lines and the empty one; with mended 3 the deleted line gets a
  // branch and a sixth line takes the corner.
  std::vector<std::string> lines = {
      started, kBranch + kit::NumberText(counts.added) + " New users were added to database.",
      kBranch + kit::NumberText(counts.updated) + " Users were updated.",
      kBranch + kit::NumberText(counts.demoted) + " Users were moved to Basic Security.",
      (mended ? kBranch : kLast) + kit::NumberText(counts.deleted) + " Users were deleted."};
  if (mended) lines.push_back(kLast + MendedLine(counts.mended, true));
  lines.emplace_back();
  return lines;
}

std::vector<std::string> MendLogLines(std::int32_t mended, const platform::DateTime& now) {
  return {
      kCorner + "PBTAVO --mend-only at " + kit::LogMoment(now) + ": " + MendedLine(mended, true),
      ""};
}

std::vector<std::string> UndoLogLines(const std::string& undone, const platform::DateTime& now) {
  return {kCorner + "PBTAVO --undo at " + kit::LogMoment(now) + ": " + undone, ""};
}

std::vector<std::string> FetchLogLines(const std::string& warning, const platform::DateTime& now) {
  return {kCorner + "PBTAVO --fetch at " + kit::LogMoment(now) + ": " + warning, ""};
}

bool WriteRunLog(const std::string& logPath, const ConversionCounts& counts,
                 const platform::DateTime& now) {
  return AppendToRunLog(logPath, RunLogLines(counts, now));
}

bool AppendToRunLog(const std::string& logPath, const std::vector<std::string>& lines) {
  platform::TextFile log;
  log.Assign(RunLogName(logPath));
  // The log grows only as the regular file it is: a link of its name is not
  // followed, and a directory, a FIFO or a device is neither written to nor
  // waited on. Only a free name is created.
  if (!log.Append()) {
    // A failed Append does not say why, so the kind of entry decides: a regular file throws,
    // anything else that exists gives false, and only a free name goes on to Rewrite.
    const platform::EntryKind kind = platform::GetEntryKind(log.Name());
    // A log that is there but cannot be written keeps its history, and the
    // run reports it.
    if (kind == platform::EntryKind::kRegular) {
      throw platform::IoError(platform::kAccessDenied, platform::HostPath(log.Name()));
    }
    if (kind != platform::EntryKind::kNone) return false;
    try {
      log.Rewrite();
    } catch (const platform::IoError&) {
      return false;
    }
  }
  for (const std::string& line : lines) log.WriteLine(line);
  log.Close();
  return true;
}

void LogCommittedWork(const std::string& logPath, const std::vector<std::string>& lines,
                      const std::string& work) {
  try {
    // Only IoError is held back here; any other exception still reaches the caller.
    if (!AppendToRunLog(logPath, lines)) SayLogNotWritten(logPath, work);
  } catch (const platform::IoError& e) {
    Say("WARNING: PBTAVO.LOG not written (" + platform::DosErrorDescription(e.Code()) + "); the " +
            work + " is complete and kept",
        kit::color::kYellow);
  }
}

}  // namespace converter
