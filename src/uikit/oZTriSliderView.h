#pragma once

// A slider with three knobs on one track, left, middle and right, each at a
// position from 0 to 1. The outer knobs stay at least 0.02 apart and bound
// the middle one (at least 0.01 inside); when an outer knob moves, the
// middle one keeps the ratio of its distances to the outer ones. With the
// middle knob hidden it is a two-knob range slider; the hidden knob still
// follows the outer ones.
//
// A knob's left edge lies at value * (width - 25). A knob is grabbed from
// anywhere in its frame widened by 2 points sideways and 330 points up and
// down. Cancelled touches are not handled: a cancelled drag sends no final
// call. Main thread only.

#include <memory>
#include <optional>

#include "platform/ui/View.h"
#include "uikit/oZTriSliderDelegate.h"

namespace plat::ui {
class ImageView;
}

class oZTriSliderView : public plat::ui::View {
 public:
  static constexpr double kKnobSize = 25;
  // Knob numbers of canSliderMove.
  enum Knob { kLeft = 0, kMiddle = 1, kRight = 2 };
  // Knob numbers of the delegate.
  enum DelegateKnob { kDelegateLeft = 0, kDelegateRight = 1, kDelegateMiddle = 2 };

  // Whether the knob (canSliderMove numbering) may be grabbed, so that a
  // knob piled on another does not hide the one that can move.
  bool canSliderMove(int knob) const;

  void setLeftSliderValue(float value) { moveLeftSlider(value); }
  void setRightSliderValue(float value) { moveRightSlider(value); }
  void setMiddleSliderValue(float value) { moveMiddleSlider(value); }
  void setHideMiddleSlider(bool hide);
  void moveLeftSlider(float x);
  void moveRightSlider(float x);
  void moveMiddleSlider(float x);

  float leftSliderValue() const { return leftSliderValue_; }
  float rightSliderValue() const { return rightSliderValue_; }
  float middleSliderValue() const { return middleSliderValue_; }
  bool hideMiddleSlider() const { return hideMiddleSlider_; }
  std::shared_ptr<oZTriSliderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZTriSliderDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<plat::ui::ImageView>& leftSlider() const { return leftSlider_; }
  const std::shared_ptr<plat::ui::ImageView>& middleSlider() const { return middleSlider_; }
  const std::shared_ptr<plat::ui::ImageView>& rightSlider() const { return rightSlider_; }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  explicit oZTriSliderView(plat::Rect frame = {});

 private:
  void initialize();
  std::shared_ptr<plat::ui::ImageView> makeKnob(double x) const;
  double trackLength() const { return bounds().size.width - kKnobSize; }
  void placeKnob(plat::ui::ImageView& knob, float value) const;
  // The value a finger at `x` gives the grabbed knob.
  float valueAt(double x) const;
  // Applies the value through the grabbed knob's setter; its delegate number.
  int applyToMovingSlider(float value);
  float movingSliderValue() const;
  // Moves the grabbed knob to the touch; its delegate number, or nothing
  // when no knob is grabbed.
  std::optional<int> followTouch(const plat::ui::TouchList& touches);

  std::shared_ptr<plat::ui::ImageView> leftSlider_;
  std::shared_ptr<plat::ui::ImageView> middleSlider_;
  std::shared_ptr<plat::ui::ImageView> rightSlider_;
  float leftSliderValue_ = 0;
  float middleSliderValue_ = 0.5f;
  float rightSliderValue_ = 1;
  std::shared_ptr<plat::ui::ImageView> movingSlider_;
  bool hideMiddleSlider_ = false;
  std::weak_ptr<oZTriSliderDelegate> delegate_;
};
