#pragma once

// The upright value slider (see oZSliderBase): it stores its distance from
// the top, `valueInternal`, and reads `value` = maximum - `valueInternal`,
// so the maximum is at the top. The snap point is compared with the
// internal quantity. It has no cancellation call.

#include <memory>

#include "uikit/oZSliderBase.h"
#include "uikit/oZVSliderDelegate.h"

class oZVSlider : public oZSliderBase {
 public:
  void setValue(float value) { placeStoredQuantity(max() - value); }
  void setValueInternal(float valueInternal) { placeStoredQuantity(valueInternal); }
  void setValueAnimated(float value, bool animated) { placeStoredQuantity(max() - value, animated); }
  float value() const { return max() - valueInternal(); }
  // The snap point while snapped, else the stored quantity.
  float valueInternal() const { return snappedQuantity(); }

  std::shared_ptr<oZVSliderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZVSliderDelegate>& delegate) { delegate_ = delegate; }

 protected:
  explicit oZVSlider(plat::Rect frame = {}) : oZSliderBase(Axis::Vertical, frame) {}

  void tellWillChange() override;
  void tellChanging(float value) override;
  void tellChanged(float value) override;
  std::optional<std::string> askFormat(float quantity) override;
  bool askShouldChangeTo(float quantity) override;

 private:
  std::weak_ptr<oZVSliderDelegate> delegate_;
};
