#pragma once

// Writing a running feature's result into the current layer, shared by every
// host that runs features (the classic Tools page, the Kova tool section).
//
// What it promises:
// - A filter apply draws the filter once at full size into the layer, resets
//   the layer's saved filter, drops the texts and shapes the result bakes,
//   writes the layer's new files and records one KPActionImageEditFilter; a
//   mask file and a mask-history reset only for a filter that changes alpha.
// - A canvas-sized result (appliesOnBaseSizeImage) becomes the layer's image
//   on the outline the filter drew: the outline and the new image are at
//   least one pixel each way, so the new placement stays finite.
// - A result whose files cannot be written is taken back: the layer keeps
//   naming files that exist, and the apply answers false.
// - An item commit draws the edited texts or shapes into the layer and
//   records one text or shape step; a restore redraws the stored ones over
//   the layer's stored pixels, keeping the alpha it has.
// What it leaves to callers: the tool's views, the loop and the per-tool
// undo ring. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "document/oZBlendInfo.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

class KPFilterProjector;
class KPLayer;

class KPFeatureApply {
 public:
  static constexpr int kPreviewMaxDim = 1024;

  // Which kind of items an item editor handles.
  enum class Items { Text, Shape };

  // False when the result could not be written and the apply was taken back.
  static bool applyFilter(const std::shared_ptr<KPLayer>& layer,
                          const std::shared_ptr<KPFilterProjector>& filter, const std::string& editName);
  // The edited items become the layer's, drawn into it, as one history step.
  static void commitItems(Items kind, const std::shared_ptr<KPLayer>& layer,
                          const std::vector<plat::Value>& edited);
  // The layer's stored pixels with its current alpha, the saved filter and
  // the stored items drawn again.
  static void restoreItems(Items kind, const std::shared_ptr<KPLayer>& layer);

  // --- geometry of a canvas-sized result; rectangles (x, y, w, h)
  // The outline (canvas pixels) of what `filter` draws from the layer, run
  // on a canvas preview at most kPreviewMaxDim on its longer side.
  static plat::Rect computeRectAfterApply(const std::shared_ptr<KPLayer>& layer,
                                          const std::shared_ptr<KPFilterProjector>& filter,
                                          plat::Size canvas);
  // `base`: the layer's placement (all zero when there is none).
  static oZBlendInfo blendInfoForRectInRect(const oZBlendInfo& base, plat::Rect rect, plat::Rect inRect);
  static oZBlendInfo computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(plat::Size size,
                                                                           const oZBlendInfo& old,
                                                                           plat::Rect crop);
  static plat::Rect normalizeRectWithSize(plat::Rect rect, plat::Size size);
  // The preview outline widened to at least one preview pixel and one canvas
  // pixel each way and kept inside the canvas.
  static plat::Rect atLeastOnePreviewPixel(plat::Rect rect, plat::Size canvas, plat::Size preview);
  // The new image of a canvas-sized result: its longer side `longSide`, its
  // aspect `aspect` (width / height), each side at least one pixel.
  static plat::Size targetSizeForAspect(double longSide, double aspect);
};
