#include "platform/ui/ContentTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::ui {

namespace {

// Texels on each side of a run that a linearly filtered sample of a texel
// outside it can reach, with one to spare.
constexpr double kSampleReach = 2;

}  // namespace

ContentTiles::ContentTiles(const std::vector<uint8_t>& pixels, int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      occupied_(uint32_t(width_), uint32_t(height_), kSide) {
  if (pixels.size() < size_t(width_) * size_t(height_) * 4) {
    // Unknown content counts as drawn everywhere.
    occupied_.markAll();
    return;
  }
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = pixels.data() + size_t(y) * size_t(width_) * 4;
    const auto tileRow = uint32_t(y / kSide);
    for (uint32_t column = 0; column < occupied_.columns(); ++column) {
      if (occupied_.isMarked(column, tileRow)) continue;
      const int from = int(column) * kSide;
      const int to = std::min(from + kSide, width_);
      // Premultiplied: a clear pixel is four zero bytes.
      for (int x = from; x < to; ++x) {
        uint32_t value;
        std::memcpy(&value, row + size_t(x) * 4, 4);
        if (value != 0) {
          occupied_.markCell(column, tileRow);
          break;
        }
      }
    }
  }
}

std::optional<PassCells> ContentTiles::passCells(const Transform3D& toPixels, const Rect& contentRect,
                                                 uint32_t passWidth, uint32_t passHeight) const {
  PassCells reached(passWidth, passHeight);
  if (width_ == 0 || height_ == 0) return reached;
  const double pointsPerTexelX = contentRect.width() / width_;
  const double pointsPerTexelY = contentRect.height() / height_;
  for (const gpu::Region& tiles : occupied_.regions()) {
    const double x0 = tiles.x - kSampleReach, x1 = tiles.x + tiles.width + kSampleReach;
    const double y0 = tiles.y - kSampleReach, y1 = tiles.y + tiles.height + kSampleReach;
    const Rect local{contentRect.x() + x0 * pointsPerTexelX, contentRect.y() + y0 * pointsPerTexelY,
                     (x1 - x0) * pointsPerTexelX, (y1 - y0) * pointsPerTexelY};
    const auto placed = toPixels.projectRect(local);
    if (!placed) return std::nullopt;
    reached.markPixels(*placed);
  }
  return reached;
}

}  // namespace plat::ui
