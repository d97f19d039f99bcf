#pragma once

// What the crop overlay reports: the rectangle at the end of a gesture, in
// fractions of the image shown.

#include "platform/graphics/Geometry.h"

class KPBaseCropView;

class KPBaseCropViewDelegate {
 public:
  virtual ~KPBaseCropViewDelegate() = default;
  virtual void baseCropViewRectChangedRect(KPBaseCropView& view, plat::Rect rect) = 0;
};
