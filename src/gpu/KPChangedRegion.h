#pragma once

// What changed of the current layer as the canvas shows it since the last
// on-screen composite, in fractions of the layer (x to the right, y down).
// A tool that knows where it drew (the paint and mask brushes, dab by dab)
// adds its rectangles; a change it cannot bound (a stroke's end, a cleared
// target) adds everything; a turn in which it changed nothing it notes as
// such. The on-screen composite takes it each frame: one that finds only
// rectangles may draw just those over its last frame, one that finds only
// the note may draw nothing, one that finds nothing or everything draws the
// whole stack.
//
// Any thread may add; the composite takes on its own thread.

#include <mutex>
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

class KPChangedRegion {
 public:
  // The one the editor's tools and its on-screen composite share.
  static KPChangedRegion& currentLayer();

  void addRect(plat::Rect layerFractions);
  void addEverything();
  void noteUnchanged();
  // The union of the rectangles added since the last take (an empty
  // rectangle when only noteUnchanged was called); none when nothing was
  // added or everything was. Starts afresh.
  std::optional<plat::Rect> take();
  // The same as a few rectangles (at most kMaxRects) whose union it is: the
  // dabs of a diagonal stroke stay a band (empty when only noteUnchanged was
  // called).
  std::optional<std::vector<plat::Rect>> takeParts();
  // The union of `rects`.
  static plat::Rect united(const std::vector<plat::Rect>& rects);
  // Adds `rect` to `rects`, folded to at most kMaxRects.
  static void addFolded(std::vector<plat::Rect>& rects, plat::Rect rect);
  static constexpr size_t kMaxRects = 8;

 private:
  std::mutex mutex_;
  std::vector<plat::Rect> rects_;
  bool everything_ = false;
  bool unchangedNoted_ = false;
};
