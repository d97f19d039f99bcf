/*
 * Passes the base class's hooks on to a weakly held delegate, locked for each call; without one,
 * notifications are dropped.
 */
#include "uikit/oZSlider.h"

void oZSlider::tellWillChange() {
  if (auto d = delegate()) d->sliderValueWillChange(*this);
}

void oZSlider::tellChanging(float value) {
  if (auto d = delegate()) d->sliderValueChanging(*this, value);
}

void oZSlider::tellChanged(float value) {
  if (auto d = delegate()) d->sliderValueChanged(*this, value);
}

void oZSlider::tellCancelled() {
  if (auto d = delegate()) d->sliderCancelled(*this);
}

std::optional<std::string> oZSlider::askFormat(float quantity) {
  const auto d = delegate();
  // An empty result makes the base class print the number itself.
  return d && d->handlesSliderFormatValue() ? d->sliderFormatValue(*this, quantity) : std::nullopt;
}

bool oZSlider::askShouldChangeTo(float quantity) {
  const auto d = delegate();
  // Without a delegate that handles this question, every change is allowed.
  return !d || !d->handlesSliderShouldValueChangeTo() || d->sliderShouldValueChangeTo(*this, quantity);
}
