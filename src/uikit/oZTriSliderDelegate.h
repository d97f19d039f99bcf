#pragma once

// What a three-knob slider tells its owner. Knobs are numbered 0 left,
// 1 right, 2 middle here (oZTriSliderView::canSliderMove numbers them
// differently).

class oZTriSliderView;

class oZTriSliderDelegate {
 public:
  virtual ~oZTriSliderDelegate() = default;
  virtual void sliderMovingKnobAtPosition(oZTriSliderView& slider, int knob, float position) = 0;
  // The touch that moved a knob ended.
  virtual void sliderMovedKnobAtPosition(oZTriSliderView& slider, int knob, float position) = 0;
};
