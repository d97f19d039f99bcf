#include "maskscreens/oZBrushMaskSettings.h"

#include "masks/KPMaskSettings.h"
#include "maskscreens/oZBrushSizePreview.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

oZBrushMaskSettings::oZBrushMaskSettings()
    : preview_(std::make_unique<oZBrushSizePreview>([] { return settings()->brushSmoothness(); })) {}

oZBrushMaskSettings::~oZBrushMaskSettings() = default;

void oZBrushMaskSettings::loadView() {
  oZMaskSettings::loadView();
  const auto values = settings();
  mSizeLabel_ = addLabel(L("Brush Size"), captionFrame(4, 34));
  mSizeSlider_ = addSlider(controlFrame(4, 34), sliderValueForStoredSize(values->brushSize()));
  mSmoothnessLabel_ = addLabel(L("Brush smoothness"), captionFrame(40, 34));
  mSmoothnessSlider_ = addSlider(controlFrame(40, 34), values->brushSmoothness());
  softBrushSegment_ = addSegment({L("Normal Brush"), L("Feathered Brush")}, fullRowFrame(78, 30),
                                 values->brushIsSoft() ? 1 : 0);
}

void oZBrushMaskSettings::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  settings()->setBrushIsSoft(index == 1);
  sendParamsChanged();
}

void oZBrushMaskSettings::writeSliders() {
  const auto values = settings();
  if (const auto size = mSizeSlider()) values->setBrushSize(storedSizeForSliderValue(size->value()));
  if (const auto smoothness = mSmoothnessSlider()) values->setBrushSmoothness(smoothness->value());
}

void oZBrushMaskSettings::sliderValueWillChange(oZSlider&) {
  preview_->showFor(view());
}

void oZBrushMaskSettings::sliderValueChanging(oZSlider&, float) {
  writeSliders();
  preview_->redraw();
}

void oZBrushMaskSettings::sliderValueChanged(oZSlider&, float) {
  preview_->hide();
  sendParamsChanged();
}

void oZBrushMaskSettings::sliderCancelled(oZSlider&) {
  // No release report follows, so the preview would otherwise stay up.
  preview_->hide();
}
