#pragma once

// Resize's pass: the warp's grid pass with equal fine and coarse grids; it
// keeps the layer's own size and is never run on a half-size image.

#include <memory>

#include "gpu/KPMeshFilter.h"

class KPResizeFilter : public KPMeshFilter {
 public:
  explicit KPResizeFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPMeshFilter(std::move(context)) {}

  bool shouldDoubleTapZoom() const override { return true; }
  bool appliesOnBaseSizeImage() const override { return false; }
  bool worksOnHalfImage() const override { return false; }
  double getFilterFPS() const override { return 60; }

 protected:
  std::string passName() const override { return "KPResizeFilter"; }
};
