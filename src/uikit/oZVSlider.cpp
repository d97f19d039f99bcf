/*
 * Passes the base slider's notifications and questions on to the delegate, which is looked up
 * afresh for each call.
 */
#include "uikit/oZVSlider.h"

void oZVSlider::tellWillChange() {
  if (auto d = delegate()) d->sliderValueWillChange(*this);
}

void oZVSlider::tellChanging(float value) {
  if (auto d = delegate()) d->sliderValueChanging(*this, value);
}

void oZVSlider::tellChanged(float value) {
  if (auto d = delegate()) d->sliderValueChanged(*this, value);
}

// The upright delegate formats and vetoes the quantity measured from the top.
std::optional<std::string> oZVSlider::askFormat(float valueInternal) {
  const auto d = delegate();
  return d && d->handlesSliderFormatValue() ? d->sliderFormatValue(*this, valueInternal) : std::nullopt;
}

// A change is allowed unless a delegate that handles this question refuses it; with no delegate,
// nothing is refused.
bool oZVSlider::askShouldChangeTo(float valueInternal) {
  const auto d = delegate();
  return !d || !d->handlesSliderShouldValueChangeTo() || d->sliderShouldValueChangeTo(*this, valueInternal);
}
