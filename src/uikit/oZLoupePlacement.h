#pragma once

// Where a loupe stands: the round ones float beside the finger on the side
// away from the screen's edge (they change sides only once the other side
// clears the edge by liftBy / 7 points, so they do not flicker), the square
// ones sit in one of two corners and change corner when the finger comes
// near. Orientation codes: 1 portrait, 3 and 4 the two landscape ones.
// Every loupe pops out of the finger and back into it the same way.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Geometry.h"

namespace plat::ui {
class View;
}

class oZLoupePlacement {
 public:
  struct Bounds {
    int64_t orientation = 1;
    // The top-most screen's view.
    plat::Size host;
    // Where the top edge lies in portrait (the status bar, or 0).
    double topEdge = 0;
    double statusBarHeight = 0;
    double bottomMargin = 0;
  };

  // The centre of a round loupe of `size` for the finger at `p`;
  // `showingBelow` says on which side it stood and is updated.
  static plat::Point roundCenter(plat::Point p, int liftBy, plat::Size size, const Bounds& bounds,
                                 bool& showingBelow);
  // The top-left point of a square loupe of side `g` for the finger at `p`;
  // `showingBelow` says which corner it was in and is updated.
  static plat::Point squareCorner(plat::Point p, double g, const Bounds& bounds, bool& showingBelow);
  // The finger kept at least half a loupe inside the screen.
  static plat::Point clampedTouchPoint(plat::Point p, double g, plat::Size host);
  // The current bounds from the editor state and the canvas geometry; a zero
  // host without a top-most screen.
  static Bounds current(bool statusBarIsTopEdge);
  // The same with the corners of a square loupe kept inside the canvas
  // margins, so that it covers none of the bars' buttons.
  static Bounds clearOfBars(Bounds bounds);

  static constexpr double kPopDuration = 0.1;
  static constexpr double kPoppedScale = 0.01;

  // Sets the frame, animated over `duration` when the side or corner changed.
  static void placeAt(plat::ui::View& loupe, plat::Rect frame, bool changed, double duration);
  // Where a loupe pops from and back to: its centre moved down by liftBy (up
  // when it stands below), which is the finger in portrait.
  static plat::Point poppedCenter(plat::Point center, bool showingBelow, int liftBy);
  // Grows from the popped point to its place and `settled` transform.
  static void popOut(plat::ui::View& loupe, plat::AffineTransform settled, plat::Point popped,
                     std::function<void()> completion = {});
  // Shrinks to the popped point and leaves its superview.
  static void popAway(const std::shared_ptr<plat::ui::View>& loupe, plat::Point popped);
};
