#pragma once

// What a horizontal value slider tells its owner. Every operation is
// optional; the two that change the slider's behaviour when present are
// asked only when their `handles...` answer is true.

#include <optional>
#include <string>

class oZSlider;

class oZSliderDelegate {
 public:
  virtual ~oZSliderDelegate() = default;

  // A touch landed on the knob.
  virtual void sliderValueWillChange(oZSlider&) {}
  virtual void sliderValueChanging(oZSlider&, float /*value*/) {}
  // Every touch that ends on the control, with the (possibly unchanged) value.
  virtual void sliderValueChanged(oZSlider&, float /*value*/) {}
  virtual void sliderCancelled(oZSlider&) {}

  virtual bool handlesSliderFormatValue() const { return false; }
  // The bubble's text; nothing for the default number.
  virtual std::optional<std::string> sliderFormatValue(oZSlider&, float /*value*/) { return std::nullopt; }
  virtual bool handlesSliderShouldValueChangeTo() const { return false; }
  // False refuses the move; the candidate is not yet clamped to the range.
  virtual bool sliderShouldValueChangeTo(oZSlider&, float /*candidate*/) { return true; }
};
