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
      columns_((width_ + kSide - 1) / kSide),
      rows_((height_ + kSide - 1) / kSide),
      occupied_(size_t(columns_) * size_t(rows_), 0) {
  if (pixels.size() < size_t(width_) * size_t(height_) * 4) {
    // Unknown content counts as drawn everywhere.
    std::fill(occupied_.begin(), occupied_.end(), 1);
    occupiedCount_ = occupied_.size();
    return;
  }
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = pixels.data() + size_t(y) * size_t(width_) * 4;
    uint8_t* tiles = occupied_.data() + size_t(y / kSide) * size_t(columns_);
    for (int column = 0; column < columns_; ++column) {
      if (tiles[column]) continue;
      const int from = column * kSide;
      const int to = std::min(from + kSide, width_);
      // Premultiplied: a clear pixel is four zero bytes.
      for (int x = from; x < to; ++x) {
        uint32_t value;
        std::memcpy(&value, row + size_t(x) * 4, 4);
        if (value != 0) {
          tiles[column] = 1;
          break;
        }
      }
    }
  }
  occupiedCount_ = size_t(std::count(occupied_.begin(), occupied_.end(), uint8_t(1)));
}

std::optional<PassCells> ContentTiles::passCells(const Transform3D& toPixels, const Rect& contentRect,
                                                 uint32_t passWidth, uint32_t passHeight) const {
  PassCells reached(passWidth, passHeight);
  if (width_ == 0 || height_ == 0) return reached;
  const double pointsPerTexelX = contentRect.width() / width_;
  const double pointsPerTexelY = contentRect.height() / height_;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_;) {
      if (!occupied(column, row)) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < columns_ && occupied(column, row)) ++column;
      const double x0 = first * kSide - kSampleReach;
      const double x1 = std::min(column * kSide, width_) + kSampleReach;
      const double y0 = row * kSide - kSampleReach;
      const double y1 = std::min((row + 1) * kSide, height_) + kSampleReach;
      const Rect local{contentRect.x() + x0 * pointsPerTexelX, contentRect.y() + y0 * pointsPerTexelY,
                       (x1 - x0) * pointsPerTexelX, (y1 - y0) * pointsPerTexelY};
      const auto placed = toPixels.projectRect(local);
      if (!placed) return std::nullopt;
      reached.markPixels(*placed);
    }
  }
  return reached;
}

}  // namespace plat::ui
