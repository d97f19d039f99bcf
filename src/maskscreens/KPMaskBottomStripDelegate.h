#pragma once

// What the mask page's bottom strip asks of the page.

class KPMaskBottomStripDelegate {
 public:
  virtual ~KPMaskBottomStripDelegate() = default;
  virtual void bottomStripClearMask() = 0;
  virtual void bottomStripInvertMask() = 0;
  virtual void bottomStripClipMask() = 0;
  virtual void bottomStripBlurMask() = 0;
  virtual void bottomStripMaskSettings() = 0;
  virtual void bottomStripShowTools() = 0;
  virtual void bottomStripShowViewMaskMode() = 0;
};
