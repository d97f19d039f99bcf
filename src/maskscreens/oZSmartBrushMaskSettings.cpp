#include "maskscreens/oZSmartBrushMaskSettings.h"

#include "masks/KPMaskSettings.h"
#include "maskscreens/oZBrushSizePreview.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

oZSmartBrushMaskSettings::oZSmartBrushMaskSettings()
    : preview_(std::make_unique<oZBrushSizePreview>([] { return kPreviewSoftness; })) {}

oZSmartBrushMaskSettings::~oZSmartBrushMaskSettings() = default;

void oZSmartBrushMaskSettings::loadView() {
  oZMaskSettings::loadView();
  const auto values = settings();
  mSizeLabel_ = addLabel(L("Brush Size"), captionFrame(4, 34));
  mSizeSlider_ = addSlider(controlFrame(4, 34), sliderValueForStoredSize(values->brushSize()));
  mThresholdLabel_ = addLabel(L("Brush strength"), captionFrame(40, 34));
  mThresholdSlider_ =
      addSlider(controlFrame(40, 34), sliderValueForStoredSize(values->smartBrushThreshold()));
  brushTypeSegment_ = addSegment({L("Dynamic Mask"), L("Mask One Color")}, fullRowFrame(78, 30),
                                 values->smartBrushUseInitalColor() ? 1 : 0);
}

void oZSmartBrushMaskSettings::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  settings()->setSmartBrushUseInitalColor(index == 1);
}

void oZSmartBrushMaskSettings::sliderValueWillChange(oZSlider& slider) {
  if (&slider == mSizeSlider().get()) preview_->showFor(view());
}

void oZSmartBrushMaskSettings::sliderValueChanging(oZSlider&, float) {
  const auto values = settings();
  if (const auto size = mSizeSlider()) values->setBrushSize(storedSizeForSliderValue(size->value()));
  if (const auto threshold = mThresholdSlider())
    values->setSmartBrushThreshold(storedSizeForSliderValue(threshold->value()));
  preview_->redraw();
}

void oZSmartBrushMaskSettings::sliderValueChanged(oZSlider&, float) {
  preview_->hide();
  sendParamsChanged();
}

void oZSmartBrushMaskSettings::sliderCancelled(oZSlider&) {
  preview_->hide();
}
