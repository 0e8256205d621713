/*
 * Runs one editing session and turns its outcome into the closing line. RunSettingsEditor prepares
 * the kit and insists on a terminal; EditAndSave then lets the form change a copy of the loaded
 * record and returns whichever version the file ended up with. SiteKeyWarning judges that
 * version's site number, so it has to run after the save question.
 */
#include "settings-editor/settings_editor_run.h"

#include <optional>

#include "formats/converter_settings.h"
#include "kit/keys.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "kit/site_keys.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "settings-editor/edit_settings.h"

namespace settings {

using formats::ConverterSettings;
using formats::kConverterSettingsSize;
using formats::LoadOrCreateSettings;
using formats::SaveSettings;

namespace {

// The settings as they are on disk when the screen closes.
ConverterSettings EditAndSave(const kit::BuildTexts& build) {
  // Locals go in reverse order: the record file first, then the screen, window and cursor guards.
  const kit::CursorGuard cursor;
  const kit::WindowGuard window;
  const kit::ScreenGuard screen;
  platform::RecordFile file;
  ConverterSettings edited = LoadOrCreateSettings(file);
  const ConverterSettings loaded = edited;
  EditSettings(edited, build);
  // Bytes are compared, so a value changed and changed back asks nothing.
  if (!kit::SameBytes(edited.bytes.data(), loaded.bytes.data(), kConverterSettingsSize) &&
      kit::AskYesNo("Save Changes ?")) {
    SaveSettings(file, edited);
    return edited;
  }
  file.Close();
  // Not `edited`: with 12 on disk and 13 typed but refused, the warning must concern 12.
  return loaded;
}

}  // namespace

platform::InteractiveResult RunSettingsEditor(std::string& closingLine) {
  closingLine.clear();
  kit::KitInit();
  // Before the settings file is made: without a terminal nothing changes.
  platform::RequireTerminal();
  const kit::BuildTexts build = kit::UnpackBuildInfo(kit::BuildInfo());
  const ConverterSettings onDisk = EditAndSave(build);
  // The shell's underline, whatever cursor the program was started with.
  kit::SetCursorShape(8, 9);
  closingLine = SiteKeyWarning(onDisk.SiteNumber());
  return {};
}

std::string SiteKeyWarning(int site) {
  const std::string path = kit::SiteKeyPath("");
  std::string error;
  const std::optional<kit::SiteKeys> keys = kit::LoadSiteKeys(path, error);
  if (keys && keys->Has(site)) return {};
  // An absent table counts as one without the key; one that exists but fails to load gets the
  // loader's error below.
  if (keys || !platform::GetFileInfo(path).exists) {
    return path + " holds no key for site " + kit::NumberText(site) +
           "; PBTAVO will refuse to run until it does";
  }
  return "PBTAVO will refuse to run until this is mended: " + error;
}

}  // namespace settings
