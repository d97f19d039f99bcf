#pragma once

// What a screen hosting a mask tool does for it.

#include "platform/graphics/Geometry.h"

class oZMaskToolDelegate {
 public:
  virtual ~oZMaskToolDelegate() = default;
  // Redraws the tool's overlay and refreshes the layer's entry in the panel.
  virtual void redrawRequired() = 0;
  // Mask-target pixels per screen pixel.
  virtual float getFGPixelToScreenPixelRatio() = 0;
  virtual void updateButtons() = 0;
  // View points per mask-target pixel in x and y.
  virtual plat::Size getSceenScale() = 0;
  virtual void showHideMaskCover() = 0;
  virtual void highlightApplyButton() = 0;
  virtual void enableGestureRecognizer(bool enable) = 0;
  virtual bool isGestureEnabled() = 0;
};
