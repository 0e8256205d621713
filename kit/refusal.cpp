/*
 * Composes the one line a refusal reads as and writes it to standard error. The constructors store
 * that line as the runtime_error text, so what(), Said() and SayRefusal all give the same words,
 * while file, line number and code can still be read separately.
 */
#include "kit/refusal.h"

#include <cstdio>

namespace kit {

namespace {

std::string Where(const std::string& file, int lineNumber) {
  std::string where = file;
  if (lineNumber > 0) where += " line " + std::to_string(lineNumber);
  return where;
}

}  // namespace

Refusal::Refusal(const std::string& text, int code) : std::runtime_error(text), code_(code) {}

Refusal::Refusal(const std::string& file, int lineNumber, const std::string& text, int code)
    : std::runtime_error(Where(file, lineNumber) + ": " + text),
      file_(file),
      lineNumber_(lineNumber),
      code_(code) {}

std::string Refusal::Said(std::string_view front) const {
  return std::string(front) + what();
}

Refusal ValueRefusal(std::string_view what, std::string_view typed, std::string_view allowed,
                     int code) {
  return Refusal(std::string(what) + " " + std::string(typed) + " refused: " + std::string(allowed),
                 code);
}

int SayRefusal(std::string_view program, const Refusal& refusal) {
  const std::string line = refusal.Said();
  if (line.empty()) return refusal.Code();
  (void)std::fflush(stdout);
  // A string_view need not end in a null, so the name is printed by its size.
  if (program.empty()) {
    (void)std::fprintf(stderr, "%s\n", line.c_str());
  } else {
    (void)std::fprintf(stderr, "%.*s: %s\n", int(program.size()), program.data(), line.c_str());
  }
  return refusal.Code();
}

}  // namespace kit
