/*
 * Fills the panel with two captioned sliders and a segment row, and turns a drag into stored brush
 * settings. A drag may raise the preview, then writes and redraws on each step, and ends by hiding
 * the preview; only a normal release also notifies the tool.
 */
#include "maskscreens/oZBrushSlidersMaskSettings.h"

#include "masks/KPMaskSettings.h"
#include "maskscreens/oZBrushSizePreview.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

oZBrushSlidersMaskSettings::oZBrushSlidersMaskSettings(std::function<float()> softness)
    : preview_(std::make_unique<oZBrushSizePreview>(std::move(softness))) {}

// Defined here because the header only forward-declares the preview, and unique_ptr needs the full
// type to delete it.
oZBrushSlidersMaskSettings::~oZBrushSlidersMaskSettings() = default;

void oZBrushSlidersMaskSettings::loadRows(const std::string& caption, float value,
                                          std::vector<oZSegmentedControl::Item> segments, uint32_t selected) {
  mSizeLabel_ = addLabel(L("Brush Size"), captionFrame(4, 34));
  // The slider holds a converted size; sliderValueChanging applies the opposite conversion before
  // storing.
  mSizeSlider_ = addSlider(controlFrame(4, 34), sliderValueForStoredSize(settings()->brushSize()));
  secondLabel_ = addLabel(caption, captionFrame(40, 34));
  secondSlider_ = addSlider(controlFrame(40, 34), value);
  segment_ = addSegment(std::move(segments), fullRowFrame(78, 30), selected);
}

void oZBrushSlidersMaskSettings::sliderValueWillChange(oZSlider& slider) {
  if (previewFollows(slider)) preview_->showFor(view());
}

void oZBrushSlidersMaskSettings::sliderValueChanging(oZSlider&, float) {
  if (const auto size = mSizeSlider()) settings()->setBrushSize(storedSizeForSliderValue(size->value()));
  if (const auto second = secondSlider()) writeSecond(second->value());
  // The preview was built without a size function, so it reads the mask settings. Redrawing before
  // the writes above would show the previous step.
  preview_->redraw();
}

void oZBrushSlidersMaskSettings::sliderValueChanged(oZSlider&, float) {
  preview_->hide();
  sendParamsChanged();
}

void oZBrushSlidersMaskSettings::sliderCancelled(oZSlider&) {
  // No release report follows, so the preview would otherwise stay up.
  preview_->hide();
}
