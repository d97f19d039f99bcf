#pragma once

// What the compositor reads of the editor state and the canvas geometry: the
// shared mask target and its sign, the view switches, the current filter and
// the zoom. The editor installs its own environment; the default answers "no
// mask, whole stack shown, no filter, zoom 1", which is what the save path,
// headless runs and tests of the passes alone want. Read on the thread that
// composites.

#include <memory>

class KPFilterProjector;
class KPMetalImage;

class KPCompositorEnvironment {
 public:
  virtual ~KPCompositorEnvironment() = default;

  virtual std::shared_ptr<KPMetalImage> maskTarget() const { return nullptr; }
  virtual bool maskTargetVaild() const { return false; }
  virtual bool isNegativeMask() const { return false; }
  virtual bool viewOnlyLayer() const { return false; }
  virtual int viewMaskMode() const { return 0; }
  virtual bool enableActiveFilter() const { return false; }
  virtual std::shared_ptr<KPFilterProjector> currentFilter() const { return nullptr; }
  virtual bool disableFilter() const { return false; }
  // The canvas zoom of the last reported zoom state (1 = fit).
  virtual float zoomScale() const { return 1; }
  // Pixels per view point of the main screen.
  virtual double screenScale() const { return 1; }
  // The render-failure alert (texts in KPLayerVisualizer); the visualizer asks
  // for it at most once per run.
  virtual void showRenderError() {}

  static std::shared_ptr<KPCompositorEnvironment> current();
  // Null restores the default.
  static void setCurrent(std::shared_ptr<KPCompositorEnvironment> environment);
};
