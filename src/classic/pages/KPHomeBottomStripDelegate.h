#pragma once

// The Home strip's item requests, sent to the Home page.

class KPHomeBottomStripDelegate {
 public:
  virtual ~KPHomeBottomStripDelegate() = default;
  virtual void bottomStripCropBase() = 0;
  virtual void bottomStripDropShadow() = 0;
  virtual void bottomStripResizeBase() = 0;
  virtual void bottomStripBlendLayer() = 0;
  virtual void bottomStripLightWrap() = 0;
  virtual void bottomStripCameraFill() = 0;
  virtual void bottomStripSwapLayer() = 0;
  virtual void bottomStripMergeLayer() = 0;
};
