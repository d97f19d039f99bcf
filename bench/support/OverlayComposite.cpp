/*
 * Blends an overlay into an image in parallel; each band writes only its own rows, so no locking
 * is needed. Overlay rows step by their stride, while `pixels` must be tightly packed.
 */
#include "support/OverlayComposite.h"

#include <opencv2/core.hpp>

#include <cstddef>

namespace benchsupport {

void compositeOverlay(const uint8_t* overlay, int overlayStride, uint8_t* pixels, int width, int height) {
  cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const uint8_t* over = overlay + size_t(y) * size_t(overlayStride);
      uint8_t* row = pixels + size_t(y) * size_t(width) * 4;
      for (int x = 0; x < width; ++x, over += 4, row += 4) {
        const unsigned coverage = over[3];
        if (coverage == 0) continue;
        const unsigned rest = 255 - coverage;
        // Overlay colour already includes its coverage, so only the layer is scaled; 127 rounds to
        // nearest. Colour 128 at coverage 128 over 100 gives 45467 / 255 = 178.
        row[0] = uint8_t((over[2] * 255U + row[0] * rest + 127) / 255);
        row[1] = uint8_t((over[1] * 255U + row[1] * rest + 127) / 255);
        row[2] = uint8_t((over[0] * 255U + row[2] * rest + 127) / 255);
      }
    }
  });
}

}  // namespace benchsupport
