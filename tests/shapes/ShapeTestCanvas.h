#pragma once

// A layer-sized bitmap flipped to image rows, as a layer's overlay is, for
// the painters' drawing tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageFiles.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainter.h"

namespace shapetest {

using PixelBytes = std::array<uint8_t, 4>;

class Canvas {
 public:
  Canvas(int width, int height)
      : context_(plat::graphics::BitmapContext::create(width, height,
                                                       {.origin = plat::graphics::Origin::BottomLeft})) {
    context_->scaleBy(1, -1);
    context_->translateBy(0, -height);
  }
  plat::graphics::BitmapContext& context() { return *context_; }
  // Outside the bitmap: nothing there (and the test fails).
  PixelBytes at(double x, double y) const {
    if (!(x >= 0 && y >= 0 && x < context_->width() && y < context_->height())) {
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") lies outside the canvas";
      return {};
    }
    const auto data = context_->data();
    const size_t offset = size_t(int(y)) * size_t(context_->bytesPerRow()) + size_t(int(x)) * 4;
    return {data[offset], data[offset + 1], data[offset + 2], data[offset + 3]};
  }
  int alpha(double x, double y) const { return at(x, y)[3]; }
  // The largest alpha within a pixel of (x, y): antialiased thin strokes.
  int alphaNear(double x, double y) const {
    int largest = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) largest = std::max(largest, int(at(x + dx, y + dy)[3]));
    return largest;
  }
  bool blank() const {
    for (uint8_t byte : context_->data())
      if (byte != 0) return false;
    return true;
  }
  bool sameAs(const Canvas& other) const {
    const auto a = context_->data();
    const auto b = other.context_->data();
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  // Bounds of the pixels with alpha above `threshold`: left, top, right, bottom (exclusive).
  std::array<int, 4> inkBounds(int threshold = 0) const {
    std::array<int, 4> box{context_->width(), context_->height(), 0, 0};
    for (int y = 0; y < context_->height(); ++y)
      for (int x = 0; x < context_->width(); ++x)
        if (alpha(x, y) > threshold)
          box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
    return box;
  }
  void draw(const KPShapeData& shape) { KPShapePainter::applyShapeDataOnContext(shape, *context_); }
  void save(const std::string& name) const {
    const auto folder = std::filesystem::current_path() / "screenshots" / "shapes";
    std::filesystem::create_directories(folder);
    plat::graphics::writePng(context_->makeImage(), folder / (name + ".png"));
  }

 private:
  std::unique_ptr<plat::graphics::BitmapContext> context_;
};

}  // namespace shapetest
