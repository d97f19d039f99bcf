/*
 * Ties one slider to the selection brush's size. updateSlider carries the stored size to the
 * slider and updateSettings carries it back, through a pair of inverse linear formulas. The slider
 * callbacks run the base class first, then show, redraw or hide the size preview.
 */
#include "brushes/KPObjectRemoverSettings.h"

#include "core/oZAppData.h"
#include "features/KPSelectionSettings.h"
#include "maskscreens/oZBrushSizePreview.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

namespace {
std::shared_ptr<KPSelectionSettings> selectionSettings() {
  return oZAppData::getAppData()->selectionSettings();
}
}  // namespace

KPObjectRemoverSettings::KPObjectRemoverSettings() = default;
KPObjectRemoverSettings::~KPObjectRemoverSettings() = default;

std::optional<std::vector<std::string>> KPObjectRemoverSettings::getSettingNames() {
  return std::vector<std::string>{L("Brush Size")};
}

void KPObjectRemoverSettings::updateSlider() {
  // A size of 45 puts the slider at (45 - 5) / 80 = 0.5. Without a slider view nothing happens.
  if (const auto slider = sliderView())
    slider->setValue(sliderValueForSize(selectionSettings()->paintBrushSize()));
}

void KPObjectRemoverSettings::updateSettings() {
  // The inverse: a slider at 0.25 stores 0.25 * 80 + 5 = 25.
  if (const auto slider = sliderView())
    selectionSettings()->setPaintBrushSize(sizeForSliderValue(slider->value()));
}

void KPObjectRemoverSettings::sliderValueWillChange(oZSlider& slider) {
  KPToolSettings::sliderValueWillChange(slider);
  showBrushSizeDisplayView();
}

void KPObjectRemoverSettings::sliderValueChanging(oZSlider& slider, float value) {
  KPToolSettings::sliderValueChanging(slider, value);
  if (mBrushSizeDisplayView) mBrushSizeDisplayView->redraw();
}

void KPObjectRemoverSettings::sliderValueChanged(oZSlider& slider, float value) {
  KPToolSettings::sliderValueChanged(slider, value);
  hideBrushSizeDisplayView();
}

// Built on first use and kept after hiding. The preview receives functions rather than numbers, so
// it can ask for the current smoothness and size while the slider moves.
void KPObjectRemoverSettings::showBrushSizeDisplayView() {
  if (!mBrushSizeDisplayView)
    mBrushSizeDisplayView =
        std::make_unique<oZBrushSizePreview>([] { return selectionSettings()->paintBrushSmoothness(); },
                                             [] { return selectionSettings()->paintBrushSize(); });
  mBrushSizeDisplayView->showFor(view());
}

void KPObjectRemoverSettings::hideBrushSizeDisplayView() {
  if (mBrushSizeDisplayView && mBrushSizeDisplayView->isShown()) mBrushSizeDisplayView->hide();
}
