#pragma once

// The horizontal value slider of the settings panels (see oZSliderBase):
// a drag delivers sliderValueWillChange, any number of sliderValueChanging,
// then sliderValueChanged or sliderCancelled.

#include <memory>

#include "uikit/oZSliderBase.h"
#include "uikit/oZSliderDelegate.h"

class oZSlider : public oZSliderBase {
 public:
  // Stored as given (no clamping, no delegate call); leaves the snapped
  // state and shows the exact value.
  void setValue(float value) { placeStoredQuantity(value); }
  void setValueAnimated(float value, bool animated) { placeStoredQuantity(value, animated); }
  // The snap point while snapped, else the stored value.
  float value() const { return snappedQuantity(); }

  std::shared_ptr<oZSliderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZSliderDelegate>& delegate) { delegate_ = delegate; }

 protected:
  explicit oZSlider(plat::Rect frame = {}) : oZSliderBase(Axis::Horizontal, frame) {}

  void tellWillChange() override;
  void tellChanging(float value) override;
  void tellChanged(float value) override;
  void tellCancelled() override;
  std::optional<std::string> askFormat(float quantity) override;
  bool askShouldChangeTo(float quantity) override;

 private:
  std::weak_ptr<oZSliderDelegate> delegate_;
};
