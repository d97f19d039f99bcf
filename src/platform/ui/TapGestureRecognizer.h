#pragma once

// Recognises a number of taps, each with a number of fingers, that stay
// within a small distance of where they went down and follow each other
// closely. Discrete: it ends (recognised) or fails; a held press (the
// desktop's right button) fails it.

#include <map>

#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kAllowableMovement = 10;
  // Longest wait for the next tap of a multi-tap.
  static constexpr double kMaximumTapGap = 0.35;

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

 protected:
  using GestureRecognizer::GestureRecognizer;
  TapGestureRecognizer() = default;

  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesMoved(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void didReset() override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int tapsDone_ = 0;
  size_t mostTouchesThisTap_ = 0;
  int gapGeneration_ = 0;
  std::map<const Touch*, Point> starts_;
};

}  // namespace plat::ui
