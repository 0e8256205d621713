/*
 * Turns the outcome of a write into a plain return or a kit::Refusal; only the duplicate's message
 * shows the name, which is converted to UTF-8 for it.
 */
#include "manager/commands/write_refusals.h"

#include <string>

#include "kit/refusal.h"
#include "manager/commands/command_values.h"

namespace manager::commands {

void RefuseUnless(WriteOutcome outcome, std::string_view name) {
  switch (outcome) {
    case WriteOutcome::kWritten:
      return;
    case WriteOutcome::kDuplicate:
      throw kit::Refusal("Duplicate name, nothing to do: " + Utf8FromCp437(name));
    case WriteOutcome::kChangedElsewhere:
      throw kit::Refusal("USERS.TDB was changed by another program; nothing written");
  }
}

}  // namespace manager::commands
