#pragma once

// Draws a view tree on the CPU with the graphics layer, for snapshots,
// screenshots and tests: each view's background (rounded by its corner
// radius), its backing store laid in by its content mode, its subviews
// (clipped to the rounded bounds when it clips), then its border, all within
// its mask path if it has one; a view
// with alpha below one or a visible shadow is drawn as one group, so the
// alpha and the shadow apply to the view and its subviews together. A view
// in perspective is drawn flat and then projected pixel by pixel; the view's
// own layers are drawn above its subviews, those in perspective projected
// the same way.

#include <optional>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewTypes.h"

namespace plat::ui {

class View;

class ViewRenderer {
 public:
  // The view (laid out first) drawn into an image of its bounds at `scale`,
  // without its own placement in a superview; empty for an empty view.
  static graphics::Image renderSnapshot(View& view, double scale);
  // The region `region` (in the view's bounds coordinates) of that image, drawn
  // alone: a small region costs only its own pixels.
  static graphics::Image renderSnapshot(View& view, double scale, const Rect& region);

  // A frosted view's backdrop in a render of `root` at `scale`: the part of
  // the root's bounds (on whole pixels) that the blur of the view's bounds
  // reads, the map from the view's coordinates to the root's, and the blur's
  // sigma in pixels. Nothing when the view does not blur, is not under
  // `root`, is in perspective from it or covers none of it.
  struct Backdrop {
    Rect region;
    AffineTransform toRoot;
    double sigmaPixels = 0;
    double opacity = 1;
  };
  static std::optional<Backdrop> backdropOf(const View& view, const View& root, double scale);

  // Where content of `contentSize` goes in `bounds` under `mode`.
  static Rect contentRect(Size contentSize, const Rect& bounds, ContentMode mode);
};

}  // namespace plat::ui
