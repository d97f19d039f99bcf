#pragma once

// Block animations: changes made to views' centre, bounds, transform, alpha
// and background colour inside `animations` take their new model values at
// once, while what is drawn moves there over `duration` seconds, one step per
// display-link frame on the main run loop (so a virtual clock steps them
// exactly). Completion runs once every animation the block started has ended,
// with `finished` false when one was removed or replaced before its end; with
// nothing to animate it runs on the next turn of the loop, finished.
//
// A block inside another block animates with its own parameters. A new
// animation of a property that is already animating replaces the old one; it
// starts from the old one's current value when beginFromCurrentState is set
// and from the model value otherwise. Main thread only.

#include <functional>

#include "platform/ui/AnimatableValue.h"
#include "platform/ui/ViewTypes.h"

namespace plat::ui {

class View;

struct AnimationOptions {
  double delay = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  bool beginFromCurrentState = false;
};

class ViewAnimator {
 public:
  using Completion = std::function<void(bool finished)>;

  static void animateWithDuration(double duration, const std::function<void()>& animations,
                                  Completion completion = {});
  static void animateWithDurationDelayOptions(double duration, const AnimationOptions& options,
                                              const std::function<void()>& animations,
                                              Completion completion = {});
  // Runs `animations` at once (without property animations) and shows the
  // view's old look giving way to the new one over `duration` seconds.
  static void transitionWithView(View& view, double duration, ViewTransition kind,
                                 const std::function<void()>& animations, Completion completion = {},
                                 const AnimationOptions& options = {});
  // Changes made inside `actions` are not animated, even within a block.
  static void performWithoutAnimation(const std::function<void()>& actions);

  // Stops the view's animations where they are (the model values show);
  // their completions run with finished false.
  static void removeAllAnimations(View& view);
  static bool hasAnimations(const View& view);
  // Drops every animation without completions (a fresh start for tests).
  static void reset();

  // Progress along the curve for a linear fraction t in [0, 1].
  static double curveValue(AnimationCurve curve, double t);

  // Called by View's setters with the old and new model values.
  static void recordChange(View& view, AnimatableProperty property, const AnimatableValue& from,
                           const AnimatableValue& to);
};

}  // namespace plat::ui
