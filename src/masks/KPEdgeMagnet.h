#pragma once

// What the lasso and the polygon share for working on a copy of the current
// layer: their working size, the copy with its edge map, and the magnet that
// moves a point onto the nearest strong edge pixel.

#include <memory>

#include "platform/graphics/Geometry.h"

class KPMetalImage;
class oZImage;

class KPEdgeMagnet {
 public:
  static constexpr int kMinimumWorkingSide = 2048;
  static constexpr int kEdgeByte = 20;

  // The layer's longer side divided by max(ratio, 1), then at least 2048 and
  // at most the largest mask side; the other side in proportion.
  static plat::Size workingSizeForLayerSize(plat::Size layerSize, float pixelToScreenRatio);
  // A GPU copy of `layer` at `size` (channels 7 of the copy hold the layer's
  // colour) and the CPU copy of its Canny edge map; null on a GPU failure.
  struct WorkingCopy {
    std::shared_ptr<KPMetalImage> image;
    std::shared_ptr<oZImage> edges;
  };
  static WorkingCopy makeWorkingCopy(const std::shared_ptr<KPMetalImage>& layer, plat::Size size);
  // Scans (2 reach + 1)^2 pixels around `point`, rows outer and columns inner;
  // a candidate with red byte above 20 is taken when it is at least as strong
  // as the best so far and strictly nearer. Moves the point to the last one
  // taken and answers true, or leaves it and answers false.
  static bool snapPointReach(const oZImage& edges, plat::Point& point, int reach);
};
