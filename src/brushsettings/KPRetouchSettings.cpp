/*
 * Turns the shared brush panel into a tool picker: the strip's rows are retouch tools, and the
 * chosen row is kept in the settings store as the tool type. The strength slider has no value of
 * its own in the store; each read or write looks up the current tool there and goes to that tool's
 * property. Size is left to the base class, while softness and strength are handled here. Changes
 * that affect the picture ask the renderer for a new frame.
 */
#include "brushsettings/KPRetouchSettings.h"

#include <functional>

#include "brushsettings/KPBrushPresetTables.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/KPEditToolCell.h"
#include "uikit/oZSlider.h"

namespace {

constexpr float kFirstSize = 90;

// Reads and writes one tool's strength, so the slider code needs no switch over the tools.
struct Strength {
  std::function<float(const oZFeatureSettingsStore&)> get;
  std::function<void(oZFeatureSettingsStore&, float)> set;
};

// In tool order; "Darken" (row 2) and "Lighten" (row 3) are paired with
// each other's property, as the retouch pass reads them.
const std::array<Strength, KPRetouchSettings::kToolCount>& strengths() {
  // The order must match toolNames() and toolIcons(), since one tool number indexes all three. If
  // kToolCount grew without a new row here, the extra entry would hold empty functions, which
  // throw when called.
  static const std::array<Strength, KPRetouchSettings::kToolCount> table{{
      {[](const auto& s) { return s.retouchBrushDeSaturateStrength(); },
       [](auto& s, float v) { s.setRetouchBrushDeSaturateStrength(v); }},
      {[](const auto& s) { return s.retouchBrushSaturateStrength(); },
       [](auto& s, float v) { s.setRetouchBrushSaturateStrength(v); }},
      {[](const auto& s) { return s.retouchBrushLightenStrength(); },
       [](auto& s, float v) { s.setRetouchBrushLightenStrength(v); }},
      {[](const auto& s) { return s.retouchBrushDarkenStrength(); },
       [](auto& s, float v) { s.setRetouchBrushDarkenStrength(v); }},
      {[](const auto& s) { return s.retouchBrushSoftenStrength(); },
       [](auto& s, float v) { s.setRetouchBrushSoftenStrength(v); }},
      {[](const auto& s) { return s.retouchBrushBlurStrength(); },
       [](auto& s, float v) { s.setRetouchBrushBlurStrength(v); }},
      {[](const auto& s) { return s.retouchBrushSharpenStrength(); },
       [](auto& s, float v) { s.setRetouchBrushSharpenStrength(v); }},
  }};
  return table;
}

// Looks up the tool in the store on each call, so a tool change takes effect at once. The result
// is null when the stored number is outside 0 to 6, and callers must check for that; otherwise the
// pointer stays valid, as the table is static.
const Strength* currentStrength(const oZFeatureSettingsStore& store) {
  const int32_t tool = store.retouchBrushToolType();
  if (tool < 0 || tool >= KPRetouchSettings::kToolCount) return nullptr;
  return &strengths()[size_t(tool)];
}

void requestRender() {
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

}  // namespace

const std::array<const char*, KPRetouchSettings::kToolCount>& KPRetouchSettings::toolNames() {
  static const std::array<const char*, kToolCount> names{"Desaturate", "Saturate", "Darken", "Lighten",
                                                         "Soften",     "Blur",     "Sharpen"};
  return names;
}

const std::array<const char*, KPRetouchSettings::kToolCount>& KPRetouchSettings::toolIcons() {
  static const std::array<const char*, kToolCount> icons{
      "editBrushDeSaturate", "editBrushSaturate", "editBrushDarken", "editBrushLighten",
      "editBrushSoften",     "editBrushBlur",     "editBrushSharpen"};
  return icons;
}

KPRetouchSettings::KPRetouchSettings()
    : KPBrushSettingsPanel(Design{
          .className = "KPRetouchSettings",
          .sections = {{"Tools", kPresetStrip},
                       {"Brush Size", kSlider, SliderRole::Size},
                       {"Softness", kSlider, SliderRole::Softness},
                       {"Strength", kSlider, SliderRole::Strength}},
          .sizeFactor = 150,
          .firstSize = kFirstSize,
          .firstColor = plat::graphics::Color::black(),
          .extraReset = [](oZFeatureSettingsStore& store) { store.resetRetouchBrush(); },
          .checksTips = false,
      }) {}

void KPRetouchSettings::viewDidLoad() {
  KPBrushSettingsPanel::viewDidLoad();
  // Comes after the base class's loading, because here the selected row is the stored tool and not
  // a preset.
  mCurrentPreset = store()->retouchBrushToolType();
  selectPresetRow(mCurrentPreset, false, true);
}

void KPRetouchSettings::viewDidAppear(bool animated) {
  KPBrushSettingsPanel::viewDidAppear(animated);
  selectPresetRow(mCurrentPreset, false, true);
}

// Writes the dab only; the chosen tool, its strength and the softness are not set by this method
// directly.
void KPRetouchSettings::applyPreset() {
  KPBrushPresetTables::retouchDab().writeTo(*store());
}

// Size and colour come after the dab, so they hold whatever the dab writes. The colour is
// dereferenced unchecked and relies on the constructor's design having one.
void KPRetouchSettings::applyFirstBrush() {
  applyPreset();
  store()->setPaintBrushSize(design().firstSize);
  store()->setPaintBrushColor(*design().firstColor);
}

void KPRetouchSettings::configureCell(KPEditToolCell& cell, int64_t row) {
  if (row < 0 || row >= kToolCount) return;
  cell.label()->setText(L(toolNames()[size_t(row)]));
  // A missing icon sets an empty image, so a reused cell does not keep the picture of another
  // tool.
  cell.imageView()->setImage(
      oZUtility::imageNamed(toolIcons()[size_t(row)]).value_or(plat::graphics::Image{}));
  cell.imageView()->setTemplate(true);
  cell.setExpandedCell(false);
  cell.setOrientation(mCurrentOrientation);
}

// The store has to be updated as well as the row, since the strength lookups read the tool from
// there.
void KPRetouchSettings::didSelectPreset(int64_t row) {
  mCurrentPreset = row;
  store()->setRetouchBrushToolType(int32_t(row));
  requestRender();
}

void KPRetouchSettings::setStrengthForCurrentTool() {
  const auto settings = store();
  // Takes the value from the slider itself and writes nothing when the stored tool is out of
  // range.
  if (const auto* strength = currentStrength(*settings)) strength->set(*settings, sliderView()->value());
}

void KPRetouchSettings::updateStrenghtSliderForCurrentTool() {
  const auto settings = store();
  if (const auto* strength = currentStrength(*settings)) sliderView()->setValue(strength->get(*settings));
}

float KPRetouchSettings::sliderValueFor(SliderRole role) {
  const auto settings = store();
  switch (role) {
    case SliderRole::Softness:
      return settings->retouchBrushSmoothness();
    case SliderRole::Strength: {
      const auto* strength = currentStrength(*settings);
      // Without a valid tool the slider's present value is handed back, which leaves it where it
      // is.
      return strength ? strength->get(*settings) : sliderView()->value();
    }
    default:
      return KPBrushSettingsPanel::sliderValueFor(role);
  }
}

void KPRetouchSettings::takeSliderValue(SliderRole role, float value) {
  switch (role) {
    case SliderRole::Softness:
      store()->setRetouchBrushSmoothness(value);
      requestRender();
      return;
    case SliderRole::Strength:
      // The passed value is not used: the method reads the slider, which must already show the new
      // position. No render is requested on this path; didUpdateSettings() does that for the
      // strength section.
      setStrengthForCurrentTool();
      return;
    default:
      KPBrushSettingsPanel::takeSliderValue(role, value);
  }
}

void KPRetouchSettings::didUpdateSettings() {
  KPBrushSettingsPanel::didUpdateSettings();
  const auto* section = currentSection();
  // The section can be null, so it is tested first. Size changes ask for no render here, since
  // only softness and strength alter the retouched result.
  if (section && (section->slider == SliderRole::Softness || section->slider == SliderRole::Strength))
    requestRender();
}
