#pragma once

// The compositor's environment in the running editor: the mask target, its
// validity and sign, the view switches and the current filter come from the
// editor state, the zoom from the canvas geometry, the scale from the main
// screen. Once the editor state is gone it answers as the default does.
//
// Cast-shadow images are not brought up to date here: that is the work of
// the stack being composited, which this environment does not know.

#include <memory>

#include "gpu/KPCompositorEnvironment.h"

class oZAppData;

class KPEditorCompositorEnvironment : public KPCompositorEnvironment {
 public:
  explicit KPEditorCompositorEnvironment(std::weak_ptr<oZAppData> appData) : appData_(std::move(appData)) {}

  std::shared_ptr<KPMetalImage> maskTarget() const override;
  bool maskTargetVaild() const override;
  bool isNegativeMask() const override;
  bool viewOnlyLayer() const override;
  int viewMaskMode() const override;
  bool enableActiveFilter() const override;
  std::shared_ptr<KPFilterProjector> currentFilter() const override;
  bool disableFilter() const override;
  float zoomScale() const override;
  double screenScale() const override;
  // The alert needs the interface kit's alerts; until they exist its texts
  // go to the log.
  void showRenderError() override;

 private:
  std::weak_ptr<oZAppData> appData_;
};
