#pragma once

// Small value types shared by the view classes.

#include <cstdint>

namespace plat::ui {

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// How a view's drawn content is laid into its bounds when their size differs
// from the size the content was drawn at.
enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,  // draws again whenever the bounds change size
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

// Which margins and sizes of a view follow its superview's size changes.
enum Autoresizing : uint32_t {
  AutoresizingNone = 0,
  AutoresizingFlexibleLeftMargin = 1 << 0,
  AutoresizingFlexibleWidth = 1 << 1,
  AutoresizingFlexibleRightMargin = 1 << 2,
  AutoresizingFlexibleTopMargin = 1 << 3,
  AutoresizingFlexibleHeight = 1 << 4,
  AutoresizingFlexibleBottomMargin = 1 << 5,
};

// The view properties that block animations move.
// EffectAmount: how much of a frosted view's effect shows, 0 to 1.
enum class AnimatableProperty { Center, Bounds, Transform, Alpha, BackgroundColor, EffectAmount };

// How a view's old look gives way to its new one in a transition. Flips
// squeeze the old look to an edge-on line and open the new one from it
// (drawn without perspective, so both directions look alike).
enum class ViewTransition { CrossDissolve, FlipFromLeft, FlipFromRight };

// Timing of an animation's progress.
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

}  // namespace plat::ui
