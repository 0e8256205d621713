/*
 * Keeps one sequence number in PBTAVO.SEQ. Reading passes the owner-only check first, then takes
 * exactly one decimal line; a file that is refused or damaged gives no number and one "ERROR: "
 * line in its place. Writing builds the whole new file under a temporary name, and the old number
 * stands until Commit.
 */
#include "converter/site_sequence.h"

#include <span>

#include "kit/refusal.h"
#include "kit/secret_file.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace converter {

namespace {

constexpr char kTempName[] = "~PBTAVO.SEQ";
constexpr char kRemedy[] = "remove it to accept the next signed USERS.TVO, or put back its copy";

bool ParseSequence(const std::string& text, std::int64_t& value) {
  // At most 18 digits keep v below 10^18, so the multiplication cannot overflow 64 bits. "0"
  // passes and "007" does not, so each number has a single spelling.
  if (text.empty() || text.size() > 18 || (text.size() > 1 && text.front() == '0')) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// The converter's refusals stand behind "ERROR: ", as its other lines of fault do.
std::string Refusal(const std::string& path, const std::string& problem) {
  return kit::Refusal(path, 0, problem).Said("ERROR: ");
}

// The one line of the file, nothing before or after it.
std::optional<std::int64_t> ReadLine(const std::string& path, std::string& error) {
  platform::TextFile file;
  file.Assign(path);
  if (!file.Reset()) {
    error = Refusal(path, "cannot be read; make it readable by its owner (chmod 600)");
    return std::nullopt;
  }
  std::string line, more;
  std::int64_t sequence = 0;
  const bool read = file.ReadLine(line) && !file.LastLineCut();
  // The last ReadLine has to fail: "12" alone is a number, while "12" followed by a line "13"
  // counts as damaged.
  if (!read || !ParseSequence(line, sequence) || file.ReadLine(more)) {
    error = Refusal(path, std::string("damaged, no sequence number; ") + kRemedy);
    return std::nullopt;
  }
  return sequence;
}

}  // namespace

std::string SequenceFilePath() {
  return platform::ProgramDirectory() + kSequenceFileName;
}

std::optional<std::int64_t> ReadSiteSequence(std::string& error) {
  error.clear();
  const std::string path = SequenceFilePath();
  std::string problem;
  switch (kit::CheckSecretFile(path, std::string("remove it; ") + kRemedy, problem)) {
    case kit::SecretFileCheck::kMissing:
      // Only a missing file counts as 0. A damaged one must not, since 0 would let every earlier
      // signed file in again.
      return 0;
    case kit::SecretFileCheck::kRefused:
      error = Refusal(path, problem);
      return std::nullopt;
    case kit::SecretFileCheck::kUsable:
      break;
  }
  try {
    return ReadLine(path, error);
  } catch (const platform::IoError& e) {
    error = Refusal(path, "cannot be read (" + platform::DosErrorDescription(e.Code()) +
                              "); check the disk and the file");
    return std::nullopt;
  }
}

void WriteSiteSequence(std::int64_t sequence) {
  const std::string text = std::to_string(sequence) + "\r\n";
  // Both names lie in the program's directory, so the rename stays within one file system.
  platform::FileReplacement replacement(platform::ProgramDirectory() + kTempName,
                                        SequenceFilePath(), 1);
  replacement.File().WriteBlock(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  replacement.Commit(true);
}

}  // namespace converter
