#pragma once

// The base of both editor screens (classic and Kova). The canvas geometry
// links the current one weakly; the document reaches it there to refit the
// canvas after a change of the canvas size.

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

class KPMetalImage;

class KPCommonViewController : public plat::ui::ViewController {
 protected:
  KPCommonViewController() = default;

 public:
  // Fits the canvas zoom to the current layer again; the screens do it.
  virtual void resetZoomForCurrentLayer() {}
  // Draws the part of the canvas image last shown that `rect` gives (in
  // fractions of the canvas view: x, y, width, height), scaled, into
  // `target` on the GPU; the loupes show it. The screens do it.
  virtual void renderOnTarget(const plat::Rect& /*rect*/, const std::shared_ptr<KPMetalImage>& /*target*/) {}
};
