#include "converter/log_notice.h"

#include "converter/converter_run.h"
#include "converter/site_start.h"
#include "kit/colors.h"

namespace converter {

void SayLogNotWritten(const std::string& logPath, const std::string& work) {
  Say(std::string(kNoLogPath) + ": " + (logPath.empty() ? std::string(".") : logPath),
      kit::color::kLightRed);
  // A warning, not an error: the work is done and stays undoable.
  Say("The " + work + " is complete; only its entry in PBTAVO.LOG is missing.",
      kit::color::kYellow);
}

}  // namespace converter
