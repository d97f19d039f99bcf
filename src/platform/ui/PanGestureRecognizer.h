#pragma once

// Recognises fingers dragged further than a small threshold; reports the
// translation of their centroid since touch-down and its velocity.
// Continuous: Began past the threshold, Changed on moves, Ended when fewer
// than the minimum number of fingers remain.

#include <cstddef>
#include <deque>
#include <limits>

#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 10;

  size_t minimumNumberOfTouches() const { return minimumTouches_; }
  void setMinimumNumberOfTouches(size_t touches) { minimumTouches_ = touches < 1 ? 1 : touches; }
  size_t maximumNumberOfTouches() const { return maximumTouches_; }
  void setMaximumNumberOfTouches(size_t touches) { maximumTouches_ = touches; }

  // In `view`'s coordinate axes (window axes for null).
  Point translationInView(const View* view) const;
  void setTranslationInView(Point translation, const View* view);
  // Points per second, in `view`'s axes.
  Point velocityInView(const View* view) const;

 protected:
  using GestureRecognizer::GestureRecognizer;
  PanGestureRecognizer() = default;

  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void didReset() override;

 private:
  struct Sample {
    double time;
    Point centroid;
  };
  Point centroidExcluding(const TouchList& leaving) const;
  void rebase(Point centroid);
  void record(double time);

  size_t minimumTouches_ = 1;
  size_t maximumTouches_ = std::numeric_limits<size_t>::max();
  Point reference_;
  Point translation_;
  Point velocity_;
  std::deque<Sample> samples_;
};

}  // namespace plat::ui
