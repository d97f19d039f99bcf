#pragma once

// The base of both editor screens (classic and Kova). Shared code holds only
// the current screen (through the canvas geometry) and reaches it through
// these hooks without knowing which interface is active: each hook left
// empty here is a no-op for a screen that does not fill it in. The canvas
// geometry links the current one weakly; the document reaches it there to
// refit the canvas after a change of the canvas size.

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

class KPMetalImage;
namespace plat::ui {
class View;
}

class KPCommonViewController : public plat::ui::ViewController {
 protected:
  KPCommonViewController() = default;

 public:
  // Fits the canvas zoom to the current layer again; the screens do it.
  virtual void resetZoomForCurrentLayer() {}
  // Flips between the composite and the current layer shown alone.
  virtual void toggleViewStack() {}
  // Lays a still picture over the canvas while it is rebuilt, and lifts it.
  virtual void freezeImageView() {}
  virtual void unfreezeImageView() {}
  // Refreshes of the layer panel, while one is shown.
  virtual void updateLayerStackView() {}
  virtual void selectCurrentLayerInStackView() {}
  virtual void updateCurrentLayerInStackView() {}
  // Draws the part of the canvas image last shown that `rect` gives (in
  // fractions of the canvas view: x, y, width, height), scaled, into
  // `target` on the GPU; the loupes show it. The screens do it.
  virtual void renderOnTarget(const plat::Rect& /*rect*/, const std::shared_ptr<KPMetalImage>& /*target*/) {}
  // The view that anchors popovers, and the view whose coordinates its frame
  // is in; none here.
  virtual std::shared_ptr<plat::ui::View> getExportButton() const { return nullptr; }
  virtual std::shared_ptr<plat::ui::View> getTopToolbar() const { return nullptr; }
  // The export dialog has left the screen.
  virtual void exportPopupClosed() {}
};
