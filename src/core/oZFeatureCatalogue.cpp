/*
 * Turns five constant tables into the feature lists of the editor, one table for each section. A
 * public method hands its table to build, which walks the rows in order, drops those whose
 * condition is not met and makes a new oZEditFeature from each row that stays. Tutorial addresses
 * are not stored in the rows: they are joined from the row's icon name and a folder picked by its
 * Tutorials value. Nothing is cached here, so two calls with equal conditions give equal but
 * separate lists.
 */
#include "core/oZFeatureCatalogue.h"

#include <span>
#include <string>

#include "features/oZEditFeature.h"

namespace {

// Says which of the two tutorial links a row gets. A link that is not wanted is never set on the
// feature, which is a different state from a link set to an empty string.
enum class Tutorials {
  None,
  Classic,
  Both,
  // The Kova address depends on the edition.
  BothByEdition,
  // A classic address and an empty (not absent) Kova one.
  ClassicWithEmptyKova,
};

// What must hold for a row to be listed. A row carries one condition only, so a feature that needs
// two at once calls for a new value here and a case in isPresent.
enum class Condition { Always, KovaInterface, FastBlur };

// One feature as plain constant data. The tables fill it by position and the first six fields
// share a type, so two swapped strings still compile; keep the order name, long name, icon, view,
// core, settings.
struct Row {
  const char* name;
  const char* nameLong;  // nullptr: none
  // Also the last part of the tutorial addresses, so renaming an icon moves the row's tutorial
  // links as well.
  const char* icon;
  const char* view;
  const char* core;
  const char* settings;
  Tutorials tutorials;
  // Defaulted so that rows shown everywhere can leave it out.
  Condition condition = Condition::Always;
};

// Ends in a slash because the functions below append the folder directly.
constexpr const char* kTutorialBase = "https://vorandel.app/tutorials/";

std::string classicTutorial(const Row& row) {
  return std::string(kTutorialBase) + "classic/" + row.icon;
}

std::string kovaTutorial(const Row& row, bool kovaEdition) {
  // Only the folder differs between editions; the icon part stays the same.
  const char* folder = kovaEdition ? "kova-edition/" : "kova/";
  return std::string(kTutorialBase) + folder + row.icon;
}

bool isPresent(Condition condition, const oZFeatureCatalogue::Conditions& conditions) {
  switch (condition) {
    case Condition::Always:
      return true;
    case Condition::KovaInterface:
      return conditions.kovaInterface;
    case Condition::FastBlur:
      return conditions.fastBlur;
  }
  // Reached only by a value outside the enum; such a row stays hidden.
  return false;
}

// Expects a new feature with no links, since it only sets links and clears none. The Classic case
// leaves the Kova link untouched.
void setTutorials(oZEditFeature& feature, const Row& row, bool kovaEdition) {
  switch (row.tutorials) {
    case Tutorials::None:
      return;
    case Tutorials::Classic:
      feature.setTutorialLink(classicTutorial(row));
      return;
    case Tutorials::Both:
      feature.setTutorialLink(classicTutorial(row));
      // The edition is passed as a fixed false, so these rows use the "kova/" folder even when
      // kovaEdition is set.
      feature.setTutorialLinkKova(kovaTutorial(row, false));
      return;
    case Tutorials::BothByEdition:
      feature.setTutorialLink(classicTutorial(row));
      // With kovaEdition set, Channel Mixer gets the folder "kova-edition/" in front of
      // "layerAdjustMixer"; otherwise it gets "kova/".
      feature.setTutorialLinkKova(kovaTutorial(row, kovaEdition));
      return;
    case Tutorials::ClassicWithEmptyKova:
      feature.setTutorialLink(classicTutorial(row));
      feature.setTutorialLinkKova(std::string());
      return;
  }
}

// The feature can be changed only inside this function; it leaves as a pointer to const, so the
// finished lists can be shared without anyone editing an entry.
std::shared_ptr<const oZEditFeature> makeFeature(const Row& row, bool kovaEdition) {
  auto feature = std::make_shared<oZEditFeature>();
  feature->setName(row.name);
  // The one string that may be null in a row. Building a std::string from nullptr is undefined,
  // hence the test.
  if (row.nameLong) feature->setNameLong(std::string(row.nameLong));
  feature->setIcon(row.icon);
  feature->setView(row.view);
  feature->setCore(row.core);
  feature->setSettings(row.settings);
  setTutorials(*feature, row, kovaEdition);
  return feature;
}

oZFeatureCatalogue::FeatureList build(std::span<const Row> rows,
                                      const oZFeatureCatalogue::Conditions& conditions) {
  auto list = std::make_shared<std::vector<std::shared_ptr<const oZEditFeature>>>();
  for (const Row& row : rows) {
    // A dropped row leaves no gap, so the position of a feature depends on the conditions and
    // cannot serve as its identity. Without fastBlur the draw list has five entries instead of
    // six.
    if (isPresent(row.condition, conditions)) list->push_back(makeFeature(row, conditions.kovaEdition));
  }
  return list;
}

using enum Tutorials;
using enum Condition;

// No row here has a condition, so the list always holds all eight. The edition still matters,
// because it changes the Kova link of Channel Mixer.
constexpr Row kAdjustRows[] = {
    {"Range", "Color Range", "editAdjustSelectiveColor", "KPColorRangeView", "KPColorRangeFilter",
     "KPColorRangeSettings", Classic},
    {"Clarity", nullptr, "editAdjustClarity", "KPClarityView", "KPClarityFilter", "KPClaritySettings", Both},
    {"Target", nullptr, "editAdjustTarget", "KPTargetedAdjustView", "KPTargetedAdjustFilter",
     "KPTargetedAdjustSettings", None},
    {"Channel Mixer", nullptr, "layerAdjustMixer", "KPChannelMixerView", "KPChannelMixerFilter",
     "KPChannelMixerSettings", BothByEdition},
    {"Histogram", nullptr, "editAdjustHistogram", "KPHistogramView", "KPHistogramFilter",
     "KPHistogramSettings", Both},
    {"Recover", nullptr, "editAdjustShadowHighlights", "KPRecoverView", "KPRecoverFilter",
     "KPRecoverSettings", Both},
    {"Balance", nullptr, "editAdjustColorBalance", "KPBalanceView", "KPBalanceFilter", "KPBalanceSettings",
     Both},
    {"Temperature", "Temperature/Tint", "editAdjustTemperature", "KPTemperatureView", "KPTemperatureFilter",
     "KPTemperatureSettings", Both},
};

// Neither a condition nor an edition link occurs in this table, so the contents are the same for
// every Conditions value. Planet is the one row without a Kova link.
constexpr Row kDistortRows[] = {
    {"Transform", nullptr, "editDistort3DTransform", "KPFreeTransformView", "KPFreeTransformFilter",
     "KPFreeTransformSettings", Both},
    {"Warp", nullptr, "editDistortWarp", "KPMeshView", "KPMeshFilter", "KPMeshSettings", Both},
    {"Planet", nullptr, "editDistortPolar", "KPPolarTransformView", "KPPolarTransformFilter",
     "KPPolarTransformSettings", Classic},
    {"Ripple", nullptr, "editDistortRipple", "KPRipleView", "KPRippleFilter", "KPRippleSettings", Both},
    {"Glass", nullptr, "editDistortGlass", "KPGlassView", "KPGlassFilter", "KPGlassSettings", Both},
    {"Swirl", nullptr, "editDistortSwirl", "KPSwirlView", "KPSwirlFilter", "KPSwirlSettings", Both},
    {"Bump", nullptr, "editDistortBump", "KPBumpView", "KPBumpFilter", "KPBumpSettings", Both},
    {"Pinch", nullptr, "editDistortPinch", "KPPinchView", "KPPinchFilter", "KPPinchSettings", Both},
};

// Light Wrap is the only conditional row. Without the Kova interface the list has twelve entries
// and Vignette moves up to follow Erase.
constexpr Row kToolRows[] = {
    {"Text", nullptr, "editToolText", "KPTextRenderView", "KPTextRenderFilter", "KPTextSettings", Both},
    {"Erase", nullptr, "editToolRemoveObject", "KPObjectRemoverView", "KPObjectRemoverFilter",
     "KPObjectRemoverSettings", Both},
    {"Light Wrap", nullptr, "layerSectionLightWrap", "KPLightWrapView", "KPLightWrapFilter",
     "KPLightWrapSettings", Both, KovaInterface},
    {"Vignette", nullptr, "editToolVignette", "KPVignetteView", "KPVignetteFilter", "KPVignetteSettings",
     Both},
    {"Frame", nullptr, "editToolFrame", "KPFrameView", "KPFrameFilter", "KPFrameSettings", Both},
    {"Camera Fill", nullptr, "editToolsCameraFill", "KPCameraFillFilterView", "KPCameraFillFilter",
     "KPCameraFillSettings", Both},
    {"Gradient L", "Linear Gradient", "editToolLinearGradient", "KPLinearGradientView",
     "KPLinearGradientFilter", "KPLinearGradientSettings", Both},
    {"Gradient R", "Radial Gradient", "editToolRadialGradient", "KPRadialGradientView",
     "KPRadialGradientFilter", "KPLinearGradientSettings", Both},
    {"Color Fill", "Color Fill", "editToolColorFill", "KPColorFillView", "KPColorFillFilter",
     "KPColorFillSettings", Both},
    {"Colorize", "Colorize", "editToolColorize", "KPColorizeView", "KPColorizeFilter", "KPColorizeSettings",
     Both},
    {"Color Map", nullptr, "editToolColorMap", "KPColorMapView", "KPColorMapFilter", "KPColorMapSettings",
     Both},
    {"Resize", nullptr, "editToolResize", "KPResizeView", "KPResizeFilter", "KPResizeSettings", Both},
    {"Mask Outline", nullptr, "editToolMaskOutline", "KPOutlineView", "KPOutlineFilter", "KPOutlineSettings",
     Both},
};

// View and core names are not unique: Paint and Effect share both and differ in their settings,
// and Smudge and Retouch use the same view again. Code that must tell features apart needs more
// than those two names.
constexpr Row kDrawRows[] = {
    {"Paint", nullptr, "editBrushPaint", "KPBrushView", "KPPaintFilter", "KPPaintSettings", Both},
    {"Effect", nullptr, "editBrushEffect", "KPBrushView", "KPPaintFilter", "KPEffectBrushSettings", Both},
    {"Shapes", nullptr, "editBrushShape", "KPShapeView", "KPShapeFilter", "KPShapeSettings", Both},
    {"Smudge", nullptr, "editBrushSmudge", "KPBrushView", "KPSmudgeFilter", "KPSmudgeSettings", Both},
    {"Clone", nullptr, "editBrushClone", "KPCloneView", "KPCloneFilter", "KPCloneSettings", Both},
    {"Retouch", nullptr, "editBrushRetouch", "KPBrushView", "KPRetouchFilter", "KPRetouchSettings", Both,
     FastBlur},
};

// Six of the fourteen rows need fast blur, among them the first five, so without it the list
// starts at Focus and has eight entries. Lights is the row whose Kova link is set but empty.
constexpr Row kEffectRows[] = {
    {"Mask Contour", nullptr, "editEffectContour", "KPEdgeContourView", "KPEdgeContourFilter",
     "KPEdgeContourSettings", None, FastBlur},
    {"Inner Glow", nullptr, "editEffectInnerGlow", "KPInnerGlowView", "KPInnerGlowFilter",
     "KPInnerGlowSettings", None, FastBlur},
    {"Electric Spark", nullptr, "editEffectElectricSpark", "KPElectricSparkView", "KPElectricSparkFilter",
     "KPElectricSparkSettings", None, FastBlur},
    {"Long Shadow", nullptr, "editEffectLongShadow", "KPLongShadowView", "KPLongShadowFilter",
     "KPLongShadowSettings", None, FastBlur},
    {"Radial Shadow", nullptr, "editEffectRadialShadow", "KPRadialShadowView", "KPRadialShadowFilter",
     "KPRadialShadowSettings", None, FastBlur},
    {"Focus", nullptr, "editToolFocus", "KPFocusView", "KPFocusFilter", "KPFocusSettings", Both},
    {"Lens Blur", nullptr, "editToolBokeh", "KPLensBlurView", "KPLensBlurFilter", "KPLensBlurSettings", Both,
     FastBlur},
    {"Motion Blur", nullptr, "editToolMotionBlur", "KPMotionLinearView", "KPMotionLinearFilter",
     "KPMotionLinearSettings", Both},
    {"Zoom Blur", nullptr, "editToolZoomBlur", "KPMotionRadialView", "KPMotionRadialFilter",
     "KPMotionRadialSettings", Both},
    {"Lights", nullptr, "editEffectsLights", "KPLightOverlayView", "KPLightOverlayFilter",
     "KPLightOverlaySettings", ClassicWithEmptyKova},
    {"Glitch", nullptr, "editEffectsGlitch", "KPGlitchView", "KPGlitchFilter", "KPGlitchSettings", Both},
    {"Grain", nullptr, "editEffectGrain", "KPGrainView", "KPGrainFilter", "KPGrainSettings", None},
    {"Threshold", nullptr, "layerAdjustThreshold", "KPThresholdView", "KPThresholdFilter",
     "KPThresholdSettings", None},
    {"Posterize", nullptr, "layerAdjustPosterize", "KPPosterizeView", "KPPosterizeFilter",
     "KPPosterizeSettings", None},
};

}  // namespace

oZFeatureCatalogue::FeatureList oZFeatureCatalogue::adjustFeatures(const Conditions& conditions) {
  return build(kAdjustRows, conditions);
}

oZFeatureCatalogue::FeatureList oZFeatureCatalogue::distortFeatures(const Conditions& conditions) {
  return build(kDistortRows, conditions);
}

oZFeatureCatalogue::FeatureList oZFeatureCatalogue::toolFeatures(const Conditions& conditions) {
  return build(kToolRows, conditions);
}

oZFeatureCatalogue::FeatureList oZFeatureCatalogue::drawFeatures(const Conditions& conditions) {
  return build(kDrawRows, conditions);
}

oZFeatureCatalogue::FeatureList oZFeatureCatalogue::effectFeatures(const Conditions& conditions) {
  return build(kEffectRows, conditions);
}
