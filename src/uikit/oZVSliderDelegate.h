#pragma once

// What an upright value slider tells its owner. Every operation is optional;
// the two that change the slider's behaviour when present are asked only
// when their `handles...` answer is true. Values measured from the bottom
// (`value`) go to the changing and changed calls; the quantity measured
// from the top (`valueInternal`) to the formatting and vetoing ones.

#include <optional>
#include <string>

class oZVSlider;

class oZVSliderDelegate {
 public:
  virtual ~oZVSliderDelegate() = default;

  virtual void sliderValueWillChange(oZVSlider&) {}
  virtual void sliderValueChanging(oZVSlider&, float /*value*/) {}
  virtual void sliderValueChanged(oZVSlider&, float /*value*/) {}

  virtual bool handlesSliderFormatValue() const { return false; }
  virtual std::optional<std::string> sliderFormatValue(oZVSlider&, float /*valueInternal*/) {
    return std::nullopt;
  }
  virtual bool handlesSliderShouldValueChangeTo() const { return false; }
  virtual bool sliderShouldValueChangeTo(oZVSlider&, float /*valueInternal*/) { return true; }
};
