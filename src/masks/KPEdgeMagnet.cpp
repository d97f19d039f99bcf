/*
 * Prepares a reduced copy of a layer with its edge map and snaps points to the edges found there.
 * The size comes first, the copy and its edges are made at that size, and the search then reads
 * the CPU side of the edge map, so its points must be in working-copy pixels.
 */
#include "masks/KPEdgeMagnet.h"

#include <algorithm>
#include <cmath>

#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPCannyEdgeDetector.h"
#include "platform/foundation/Log.h"

namespace {
constexpr int kColourChannels = 7;
}

plat::Size KPEdgeMagnet::workingSizeForLayerSize(plat::Size layerSize, float pixelToScreenRatio) {
  const double longer = std::max(layerSize.width, layerSize.height);
  if (!(longer > 0)) return {};
  // The upper limit is applied last and so wins over the minimum. A 4000 x 3000 layer at ratio 4
  // gives 1000, raised to 2048, hence 2048 x 1536 if the limit allows it.
  double side = longer / std::max(double(pixelToScreenRatio), 1.0);
  side = std::max(side, double(kMinimumWorkingSide));
  side = std::min(side, double(oZCommon::getMaxSupportedMaskDim()));
  return {std::trunc(layerSize.width * side / longer), std::trunc(layerSize.height * side / longer)};
}

KPEdgeMagnet::WorkingCopy KPEdgeMagnet::makeWorkingCopy(const std::shared_ptr<KPMetalImage>& layer,
                                                        plat::Size size) {
  // A very thin layer can have its shorter side truncated to 0, which is refused here.
  if (!layer || !(size.width >= 1) || !(size.height >= 1)) return {};
  auto copy = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  auto edges = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  if (!copy->texture() || !edges->texture()) {
    plat::logError("The outline tool could not make its {} x {} working images", size.width, size.height);
    return {};
  }
  copy->copyImage(layer);
  const auto detector = std::make_shared<KPCannyEdgeDetector>(kColourChannels, nullptr);
  detector->filterImageOnTarget(copy, edges);
  return {copy, edges->getPixelRepresentation()};
}

bool KPEdgeMagnet::snapPointReach(const oZImage& edges, plat::Point& point, int reach) {
  int strength = 0;
  float nearest = 10000;
  bool found = false;
  plat::Point best;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const int cx = int(point.x + dx), cy = int(point.y + dy);
      if (cx < 0 || cy < 0 || cx >= edges.width() || cy >= edges.height()) continue;
      const int value = edges.getPixelY(cx, cy)[0];
      const plat::Point candidate{double(cx), double(cy)};
      const float distance = oZUtility::distanceOfPointFromPoint(point, candidate);
      // A byte of 255 at distance 3 is not displaced by 100 at distance 1, nor by 255 at distance
      // 4.
      if (value > kEdgeByte && value >= strength && distance < nearest) {
        strength = value;
        nearest = distance;
        best = candidate;
        found = true;
      }
    }
  }
  if (found) point = best;
  return found;
}
