#pragma once

// The inputs of one projector run, refilled at the start of every run and
// handed to every hook of that run.

#include <memory>

#include "document/oZBlendInfo.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;

struct KPFilterProjectorInput {
  // Canvas zoom of the run; 1 when applying.
  float zoom = 1;
  std::shared_ptr<KPMetalImage> inputImage;
  std::shared_ptr<KPMetalImage> target;
  // Canvas (document) size in pixels.
  plat::Size baseSize;
  // Size of the view area rendered into, in pixels.
  plat::Size viewSize;
  // Displacement of the canvas in the view, in view pixels (x right, y down).
  plat::Point contentOffset;
  oZBlendInfo blendInfo;
};
