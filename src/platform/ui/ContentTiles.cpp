#include "platform/ui/ContentTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::ui {

namespace {

// Texels on each side of a run that a linearly filtered sample of a texel
// outside it can reach, with one to spare.
constexpr double kSampleReach = 2;
// The side, in pass pixels, of the cells the drawn regions are made of.
constexpr uint32_t kPassCell = 32;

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

std::optional<std::vector<gpu::Region>> ContentTiles::passRegions(const Transform3D& toPixels,
                                                                  const Rect& contentRect, uint32_t passWidth,
                                                                  uint32_t passHeight) const {
  std::vector<gpu::Region> regions;
  if (width_ == 0 || height_ == 0 || passWidth == 0 || passHeight == 0) return regions;
  // The pass's cells that a texel which is not clear can reach. The regions
  // are runs of whole cells, so that no pixel lies in two of them (a pixel
  // drawn twice would blend twice).
  const uint32_t cellColumns = (passWidth + kPassCell - 1) / kPassCell;
  const uint32_t cellRows = (passHeight + kPassCell - 1) / kPassCell;
  std::vector<uint8_t> reached(size_t(cellColumns) * cellRows, 0);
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
      // A pixel to spare on each side, for where its centre falls.
      const auto cellOf = [](double pixel, uint32_t cells) {
        return uint32_t(std::clamp(std::floor(pixel / kPassCell), 0.0, double(cells)));
      };
      const uint32_t left = cellOf(placed->minX() - 1, cellColumns);
      const uint32_t right = std::min(cellOf(placed->maxX() + 1, cellColumns) + 1, cellColumns);
      const uint32_t top = cellOf(placed->minY() - 1, cellRows);
      const uint32_t bottom = std::min(cellOf(placed->maxY() + 1, cellRows) + 1, cellRows);
      for (uint32_t y = top; y < bottom; ++y)
        std::fill_n(reached.begin() + ptrdiff_t(y * cellColumns + left), right > left ? right - left : 0, 1);
    }
  }
  for (uint32_t y = 0; y < cellRows; ++y) {
    for (uint32_t x = 0; x < cellColumns;) {
      if (!reached[y * cellColumns + x]) {
        ++x;
        continue;
      }
      const uint32_t first = x;
      while (x < cellColumns && reached[y * cellColumns + x]) ++x;
      const uint32_t px = first * kPassCell;
      const uint32_t py = y * kPassCell;
      regions.push_back(
          {px, py, std::min(x * kPassCell, passWidth) - px, std::min(py + kPassCell, passHeight) - py});
    }
  }
  return regions;
}

}  // namespace plat::ui
