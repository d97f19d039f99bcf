#pragma once

// The last step of a layer's text or shape redraw as the references make it:
// an overlay drawn by cairo (premultiplied BGRA) laid over the layer's
// straight RGBA pixels by its coverage, the layer's alpha kept; row bands on
// every core.

#include <cstdint>

namespace benchsupport {

void compositeOverlay(const uint8_t* overlay, int overlayStride, uint8_t* pixels, int width, int height);

}  // namespace benchsupport
