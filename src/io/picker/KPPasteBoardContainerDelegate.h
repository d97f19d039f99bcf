/*
 * Receives either the pasted image with its crop or the news of a cancel.
 */
#pragma once

// The pasteboard source's own delegate, for use outside the picker.

#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "transform/KPNumberPair.h"

class KPPasteBoardContainerDelegate {
 public:
  virtual ~KPPasteBoardContainerDelegate() = default;
  // `image` is uncropped; the container drops its own copy right after this call, so keep a copy
  // if needed.
  virtual void pasteboardSelectedImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                            const plat::Rect& cropRect,
                                                            std::optional<KPNumberPair> fixedSize) = 0;
  virtual void pasteboardCancelled() = 0;
};
