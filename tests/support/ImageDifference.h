#pragma once

// How far two renders of one size lie apart, over all their pixels or the
// rows and columns of a box: per pixel the largest channel difference, its
// largest value, its mean, and how many pixels differ by more than 24 (what
// antialiased edges may). Images of different sizes give a largest
// difference of 256.

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/Image.h"

struct ImageDifference {
  int largest = 0;
  double meanAbsolute = 0;
  int pixelsOver = 0;

  static ImageDifference between(const plat::graphics::Image& a, const plat::graphics::Image& b) {
    return between(a, b, 0, 0, a.pixelWidth(), a.pixelHeight());
  }

  // Over columns [x0, x1) and rows [y0, y1), cut to the images.
  static ImageDifference between(const plat::graphics::Image& a, const plat::graphics::Image& b, int x0,
                                 int y0, int x1, int y1) {
    ImageDifference d;
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) {
      d.largest = 256;
      return d;
    }
    const int width = a.pixelWidth();
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, width), y1 = std::min(y1, a.pixelHeight());
    if (x1 <= x0 || y1 <= y0) return d;
    const auto pa = a.premultipliedPixels(), pb = b.premultipliedPixels();
    double sum = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(pa[i + c]) - int(pb[i + c])));
        d.largest = std::max(d.largest, worst);
        d.pixelsOver += worst > 24;
        sum += worst;
      }
    }
    d.meanAbsolute = sum / (double(x1 - x0) * double(y1 - y0));
    return d;
  }
};
