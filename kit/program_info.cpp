/*
 * Builds the version text from the build information and answers the program information options
 * with it. The text is passed on as a callback, so KitInit does not run before it is called for.
 */
#include "kit/program_info.h"

#include "kit/keys.h"
#include "platform/program_info.h"

namespace kit {

std::string VersionText(std::string_view program) {
  // The build date is unpacked in the date order KitInit sets.
  KitInit();
  const BuildTexts build = UnpackBuildInfo(BuildInfo());
  // The version comes out of UnpackBuildInfo plain; the date and third line are still scrambled.
  return std::string(program) + " " + build.version +
         "\nLast Compiled: " + UnscrambleText(build.buildDate) + "\n" +
         UnscrambleText(build.thirdLine) + "\n";
}

std::optional<int> AnswerProgramInfo(int argc, char** argv, std::string_view program,
                                     std::string_view usage, std::string_view help,
                                     std::span<const std::string_view> options) {
  return platform::AnswerProgramInfo(
      argc, argv, {usage, help, [program] { return VersionText(program); }, options});
}

}  // namespace kit
