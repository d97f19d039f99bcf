/*
 * Works out where loupes stand and animates them in and out. Callers take a Bounds from current,
 * narrowed by clearOfBars if wanted, and pass it with the finger's point to roundCenter or
 * squareCorner. Both read and update the caller's showingBelow flag, so the same flag must be
 * passed on every move of one loupe. The pop animations use that flag again to find the point the
 * loupe grows from and shrinks to.
 */
#include "uikit/oZLoupePlacement.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"

using plat::Point;

namespace {

// Moves a point away from the finger: left for orientation 4, right for 3, up for the rest. A
// negative `by` goes the opposite way, which is how roundCenter gets the other side.
Point shifted(Point p, int64_t orientation, double by) {
  if (orientation == 4) return {p.x - by, p.y};
  if (orientation == 3) return {p.x + by, p.y};
  return {p.x, p.y - by};
}

bool crossesBound(Point above, int liftBy, plat::Size size, const oZLoupePlacement::Bounds& bounds,
                  bool showingBelow) {
  // The extra margin counts only while the loupe is on the other side, so going back takes more
  // room than leaving. In portrait with height 100, liftBy 70 and topEdge 0, it drops below once
  // the finger's y is under 120 and returns at 130. The division is between integers.
  const double m = showingBelow ? liftBy / 7 : 0;
  if (bounds.orientation == 4) return above.x - size.height / 2 - m < 0;
  if (bounds.orientation == 3) return above.x + size.width / 2 + m > bounds.host.width;
  return above.y - size.height / 2 - m < bounds.topEdge;
}

}  // namespace

Point oZLoupePlacement::roundCenter(Point p, int liftBy, plat::Size size, const Bounds& bounds,
                                    bool& showingBelow) {
  const Point above = shifted(p, bounds.orientation, liftBy);
  // The test is made on the preferred position whichever side the loupe is on now; the old flag
  // only adds the margin.
  showingBelow = crossesBound(above, liftBy, size, bounds, showingBelow);
  return showingBelow ? shifted(p, bounds.orientation, -liftBy) : above;
}

Point oZLoupePlacement::clampedTouchPoint(Point p, double g, plat::Size host) {
  // The inner max keeps the upper limit from falling under the lower one, which std::clamp doesn't
  // allow. A host smaller than the loupe, or a zero one, gives g / 2.
  return {std::clamp(p.x, g / 2, std::max(g / 2, host.width - g / 2)),
          std::clamp(p.y, g / 2, std::max(g / 2, host.height - g / 2))};
}

Point oZLoupePlacement::squareCorner(Point p, double g, const Bounds& bounds, bool& showingBelow) {
  const double w = bounds.host.width;
  const double h = bounds.host.height;
  // The y of a loupe resting on the bottom margin. The corners are top left and bottom left by
  // default, bottom left and bottom right for orientation 4, top right and top left for 3.
  const double low = h - g - bounds.bottomMargin;
  Point first{0, bounds.statusBarHeight};
  Point second{0, low};
  if (bounds.orientation == 4) {
    first = {0, low};
    second = {w - g, low};
  } else if (bounds.orientation == 3) {
    first = {w - g, bounds.statusBarHeight};
    second = {0, bounds.statusBarHeight};
  }
  const Point corner = showingBelow ? second : first;
  // The finger is near when it is within this distance of the loupe's centre on both axes. With g
  // = 100 the limit is 90, so a finger 70 across and 80 down from the centre sends the loupe to
  // its other corner.
  const double near = g / 2 + 40;
  if (std::abs(p.x - (corner.x + g / 2)) < near && std::abs(p.y - (corner.y + g / 2)) < near) {
    showingBelow = !showingBelow;
  }
  return showingBelow ? second : first;
}

void oZLoupePlacement::placeAt(plat::ui::View& loupe, plat::Rect frame, bool changed, double duration) {
  // While the side stays the same the loupe follows the finger without animation, so it doesn't
  // lag.
  if (!changed) {
    loupe.setFrame(frame);
    return;
  }
  plat::ui::ViewAnimator::animateWithDuration(duration, [&loupe, frame] { loupe.setFrame(frame); });
}

Point oZLoupePlacement::poppedCenter(Point center, bool showingBelow, int liftBy) {
  return {center.x, center.y + (showingBelow ? -liftBy : liftBy)};
}

void oZLoupePlacement::popOut(plat::ui::View& loupe, plat::AffineTransform settled, Point popped,
                              std::function<void()> completion) {
  // Read before the centre is moved to the popped point, as the animation has to end here.
  const Point placed = loupe.center();
  // The small starting state is set outside the animation block, so the growth runs from it to the
  // settled state.
  loupe.setTransform(settled.scaledBy(kPoppedScale, kPoppedScale));
  loupe.setCenter(popped);
  plat::ui::ViewAnimator::removeAllAnimations(loupe);
  plat::ui::ViewAnimator::animateWithDuration(
      kPopDuration,
      [&loupe, settled, placed] {
        loupe.setTransform(settled);
        loupe.setCenter(placed);
      },
      [completion = std::move(completion)](bool) {
        // An empty std::function throws when called, and the default argument is empty.
        if (completion) completion();
      });
}

// The completion holds its own shared pointer, so the view lives until it has left its superview.
void oZLoupePlacement::popAway(const std::shared_ptr<plat::ui::View>& loupe, Point popped) {
  plat::ui::ViewAnimator::removeAllAnimations(*loupe);
  plat::ui::ViewAnimator::animateWithDuration(
      kPopDuration,
      [&loupe, popped] {
        loupe->setTransform(plat::AffineTransform::scaling(kPoppedScale, kPoppedScale));
        loupe->setCenter(popped);
      },
      [loupe](bool) { loupe->removeFromSuperview(); });
}

oZLoupePlacement::Bounds oZLoupePlacement::current(bool statusBarIsTopEdge) {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const auto top = oZUtility::topMostController();
  Bounds bounds;
  bounds.orientation = oZAppData::getAppData()->currentOrientation();
  bounds.host = top ? top->view()->bounds().size : plat::Size{};
  bounds.statusBarHeight = geometry->statusBarHeight();
  // roundCenter measures against topEdge, while squareCorner uses statusBarHeight whatever is
  // passed here.
  bounds.topEdge = statusBarIsTopEdge ? bounds.statusBarHeight : 0;
  bounds.bottomMargin = geometry->bottomMargin();
  return bounds;
}

oZLoupePlacement::Bounds oZLoupePlacement::clearOfBars(Bounds bounds) {
  const auto margins = KPDataUIInterface::getDataUIInterface()->margins();
  constexpr size_t kTop = 2, kBottom = 3;
  // Taking the larger value means a margin can only push a corner inward: a status bar of 20 with
  // a margin of 44 gives 44. topEdge is left alone, so round loupes aren't affected.
  bounds.statusBarHeight = std::max<double>(bounds.statusBarHeight, margins[kTop]);
  bounds.bottomMargin = std::max<double>(bounds.bottomMargin, margins[kBottom]);
  return bounds;
}
