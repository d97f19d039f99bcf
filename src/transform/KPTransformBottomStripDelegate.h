#pragma once

// What the transform page's strip asks of the page.

class KPTransformBottomStripDelegate {
 public:
  virtual ~KPTransformBottomStripDelegate() = default;
  virtual void bottomStripAspectLockChanged() = 0;
  virtual void bottomStripSnapToEdgeChanged() = 0;
  virtual void bottomStripScaleImage() = 0;
  virtual void bottomStripFlipH() = 0;
  virtual void bottomStripFlipV() = 0;
  virtual void bottomStripShowSettings() = 0;
};
