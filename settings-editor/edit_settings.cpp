/*
 * Draws the main screen from a settings record, lets the operator edit its values in a form, and
 * stores them when the form ends. Two tables drive it, one for the labels and one for the input
 * fields. Edited texts stay in the form until StoreFields converts them back into the record,
 * while the flags and attributes windows opened from the form change the record directly.
 */
#include "settings-editor/edit_settings.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kit/colors.h"
#include "kit/forms.h"
#include "kit/glyphs.h"
#include "kit/screen.h"
#include "platform/console.h"
#include "settings-editor/choose_from_list.h"
#include "settings-editor/edit_attributes.h"
#include "settings-editor/edit_flags.h"
#include "settings-editor/settings_fields.h"

namespace settings {

using formats::ConverterSettings;

namespace {

using namespace kit::color;

constexpr std::uint8_t kBackground = Attribute(kLightGrey, kBlack);
constexpr std::uint8_t kShadeRows = Attribute(kBlue, kBlack);
constexpr std::uint8_t kBlackOnGrey = Attribute(kBlack, kLightGrey);
constexpr char kFullBlock = char(kit::glyph::kFullBlock);
constexpr char kLightShade = char(kit::glyph::kLightShade);

struct Label {
  SettingField field;
  const char* text;
  int column, row;
};

// A label is drawn with its value right behind it, so column plus text length has to equal the
// field's column in kFields: "Log Path: " has 10 characters from column 14, and its field starts
// at 24. Changing a text or column here means changing the field's too.
constexpr std::array<Label, 11> kLabels = {{
    {SettingField::kLogPath, "Log Path: ", 14, 6},
    {SettingField::kDatabasePath, "TAVO Database: ", 14, 8},
    {SettingField::kBasicSecurity, "Basic Security: ", 14, 10},
    {SettingField::kSiteNumber, "Site Number: ", 14, 12},
    {SettingField::kScreenLength, "Screen Length : ", 14, 16},
    {SettingField::kDateFormat, "Date Format   : ", 14, 17},
    {SettingField::kLogLevel, "Log Level     : ", 14, 18},
    {SettingField::kPending, "Pending       : ", 44, 16},
    {SettingField::kProtocol, "Protocol      : ", 44, 17},
    {SettingField::kGroup, "Group         : ", 44, 18},
    {SettingField::kLanguage, "Language      : ", 44, 19},
}};

enum class Allowed { kAny, kDigits, kDateFormats, kSignedDigits };

// The span is one more than maxLength in each entry of kFields, the same width that OnLeaveField
// blanks.
struct FieldPlace {
  SettingField field;
  int column, row, maxLength, span;
  Allowed allowed;
};

// In the order of adding, which numbers them.
constexpr std::array<FieldPlace, 11> kFields = {{
    {SettingField::kLogPath, 24, 6, 39, 40, Allowed::kAny},
    {SettingField::kDatabasePath, 29, 8, 39, 40, Allowed::kAny},
    {SettingField::kBasicSecurity, 30, 10, 5, 6, Allowed::kDigits},
    {SettingField::kSiteNumber, 27, 12, 3, 4, Allowed::kDigits},
    {SettingField::kScreenLength, 30, 16, 5, 6, Allowed::kDigits},
    {SettingField::kDateFormat, 30, 17, 1, 2, Allowed::kDateFormats},
    {SettingField::kLogLevel, 30, 18, 5, 6, Allowed::kSignedDigits},
    {SettingField::kPending, 60, 16, 11, 12, Allowed::kSignedDigits},
    {SettingField::kProtocol, 60, 17, 1, 2, Allowed::kAny},
    {SettingField::kGroup, 60, 18, 5, 6, Allowed::kDigits},
    {SettingField::kLanguage, 60, 19, 3, 4, Allowed::kDigits},
}};

// The date format takes just the digits that number its three names, the same numbers
// ChooseFromList puts into the field. For kAny the set is empty, which here stands for no
// restriction.
kit::CharSet AllowedChars(Allowed allowed) {
  switch (allowed) {
    case Allowed::kDigits:
      return kit::CharsOf("0123456789");
    case Allowed::kDateFormats:
      return kit::CharsOf("012");
    case Allowed::kSignedDigits:
      return kit::CharsOf("-0123456789");
    case Allowed::kAny:
      break;
  }
  return {};
}

// Centred as the DOS screen centred it, kept on the screen whatever the
// length of the build texts.
void PutCentred(int row, std::string text) {
  const int column = kit::ScreenCentredColumn(text.size());
  // A text starting at column 30 has 51 cells left, columns 30 to 80; what is longer loses its
  // end, and a shorter one is not padded.
  text.resize(std::min<std::size_t>(text.size(), std::size_t(81 - column)));
  kit::PutText(column, row, text);
}

void DrawScreen(const ConverterSettings& s, const kit::BuildTexts& build) {
  kit::SetWindow(kit::kWholeScreen);
  platform::SetTextAttr(kBackground);
  kit::ClearOffScreen();
  kit::PutText(1, 1, std::string(80, kFullBlock));
  platform::SetTextAttr(kShadeRows);
  kit::PutText(1, 25, std::string(80, kLightShade));
  kit::RestoreScreen(kit::OffScreen);
  // These 1,840 cells run on from row to row and fill rows 2 to 24, stopping short of the last
  // row. They go to the console and not into OffScreen, so the screen must be captured before the
  // texts are added, or the next restore would lose the shading.
  kit::WriteAt(1, 2, std::string(23 * 80, kLightShade));

  // The texts go in through OffScreen: a console write into the last row
  // could scroll the whole picture.
  kit::CaptureScreen();
  platform::SetTextAttr(kBlackOnGrey);
  kit::PutText(26, 1, "PBTAVO Configuration program");
  PutCentred(24, " Version: " + build.version +
                     " - Last Compiled: " + kit::UnscrambleText(build.buildDate) + " ");
  PutCentred(25, " " + kit::UnscrambleText(build.thirdLine) + " ");
  kit::RestoreScreen(kit::OffScreen);

  constexpr kit::BoxLook kSettingsLook{.frame = kWhite, .fill = kLightGrey, .shadow = true};
  kit::DrawBox({.left = 8, .top = 5, .right = 75, .bottom = 20, .look = kSettingsLook});
  platform::SetTextAttr(kBlackOnGrey);
  for (const Label& label : kLabels) {
    kit::WriteAt(label.column, label.row, label.text + FieldText(s, label.field));
  }
  platform::GotoXY(26, 14);
  kit::WriteColorText(kit::Fg(kYellow) + "F1 " + kit::FgReset() + "- Flags");
  platform::GotoXY(46, 14);
  kit::WriteColorText(kit::Fg(kYellow) + "F2 " + kit::FgReset() + "- Attributes");
}

// Keeps a reference to the record, which must outlive the form.
class SettingsForm final : public kit::Form {
 public:
  explicit SettingsForm(ConverterSettings& settings) : settings_(settings) {
    kit::FormInit(*this);
    exitKeys.set(platform::key::kF1);
    exitKeys.set(platform::key::kF2);
    enterHookOn = true;
    for (const FieldPlace& place : kFields) {
      // A site number that is not editable gets no field, yet DrawScreen still shows it, and
      // StoreFields leaves it as it is in the record.
      if (place.field == SettingField::kSiteNumber && !settings.SiteNumberEditable()) continue;
      kit::FormField field;
      field.text = FieldText(settings, place.field);
      field.column = static_cast<std::uint8_t>(place.column);
      field.row = static_cast<std::uint8_t>(place.row);
      field.maxLength = static_cast<std::uint8_t>(place.maxLength);
      field.highlightSpan = static_cast<std::uint8_t>(place.span);
      field.allowed = AllowedChars(place.allowed);
      kit::FormAddField(field, *this);
      // Must go with each FormAddField, in the same order. Without the site number, the screen
      // length is field 4 instead of 5 and is found at order_[3].
      order_.push_back(place.field);
    }
  }

  // Neither the flags nor the attributes have a field in this form, so the later StoreFields does
  // not overwrite what these windows changed.
  void OnFunctionKey() override {
    if (kit::LastExitKey == platform::key::kF1) EditFlags(settings_);
    if (kit::LastExitKey == platform::key::kF2) EditAttributes(settings_);
  }

  // A number too large for its field is shown as the value it will be
  // stored as, before the operator moves on.
  void OnLeaveField() override {
    kit::FieldNode* node = Current();
    if (node == nullptr) return;
    kit::FormField& field = node->field;
    const std::string limited = LimitedText(FieldOf(node->number), field.text);
    if (limited == field.text) return;
    field.text = limited;
    platform::SetTextAttr(attribute);
    // The limited text can be shorter than the typed one, whose last characters would otherwise
    // stay on the screen.
    kit::WriteAt(field.column, field.row, std::string(field.maxLength + 1u, ' '));
    kit::WriteAt(field.column, field.row, field.text);
  }

  // The pick goes into the form's field as a number and reaches the record through StoreFields. On
  // the other fields Enter does nothing here.
  void OnEnterKey() override {
    kit::FieldNode* node = Current();
    if (node == nullptr) return;
    const SettingField field = FieldOf(node->number);
    if (field == SettingField::kDateFormat)
      ChooseFromList(*this, node->number, PickList::kDateFormat);
    if (field == SettingField::kLogLevel) ChooseFromList(*this, node->number, PickList::kLogLevel);
  }

  // Reads the texts out of the form, so it has to run before FormClear.
  void StoreFields() {
    kit::FormField field;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if (kit::FormGetField(static_cast<int>(i + 1), field, *this)) {
        StoreField(settings_, order_[i], field.text);
      }
    }
  }

 private:
  // Field numbers start at 1; `number` must be that of a field added by the constructor.
  SettingField FieldOf(int number) const { return order_[std::size_t(number - 1)]; }

  ConverterSettings& settings_;
  // Field number k edits order_[k - 1]: without an editable site number
  // every later field moves up by one.
  std::vector<SettingField> order_;
};

}  // namespace

// However FormRun ends, the fields are stored: there is no way out that drops the edits.
void EditSettings(ConverterSettings& settings, const kit::BuildTexts& build) {
  DrawScreen(settings, build);
  SettingsForm form(settings);
  kit::FormRun(form);
  form.StoreFields();
  kit::FormClear(form);
}

}  // namespace settings
