/*
 * Holds one byte per tile, row by row, 1 for active and 0 for idle. markBorder and markHoleOf turn
 * their areas into pixel rectangles and hand them to markPixels, which clips them and sets the
 * bytes. unite and intersect combine two grids byte by byte, and list reads the array back as tile
 * coordinates.
 */
#include "brushes/KPNNFTiles.h"

#include <algorithm>

#include "core/oZImage.h"

namespace {

constexpr uint8_t kHoleBelow = 128;
constexpr int kFilterReach = 2;

int sideOf(double value) {
  return value <= 0.0 ? 0 : int(value);
}

// Rounds up so that a partly covered tile counts: 17 pixels give (17 + 7) / 8 = 3 tiles, 16 give 2
// and 0 gives 0.
int tilesFor(int pixels) {
  return (pixels + KPNNFTiles::kTileSide - 1) / KPNNFTiles::kTileSide;
}

}  // namespace

KPNNFTiles::KPNNFTiles(plat::Size size)
    : width_(sideOf(size.width)),
      height_(sideOf(size.height)),
      across_(tilesFor(width_)),
      down_(tilesFor(height_)),
      active_(size_t(across_) * size_t(down_), 0) {}

KPNNFTiles KPNNFTiles::all(plat::Size size) {
  KPNNFTiles tiles(size);
  std::fill(tiles.active_.begin(), tiles.active_.end(), uint8_t(1));
  return tiles;
}

bool KPNNFTiles::isActive(int tileX, int tileY) const {
  if (tileX < 0 || tileY < 0 || tileX >= across_ || tileY >= down_) return false;
  return active_[size_t(tileY) * size_t(across_) + size_t(tileX)] != 0;
}

size_t KPNNFTiles::activeCount() const {
  return size_t(std::count(active_.begin(), active_.end(), uint8_t(1)));
}

std::vector<KPNNFTiles::Tile> KPNNFTiles::list() const {
  std::vector<Tile> tiles;
  tiles.reserve(activeCount());
  for (int y = 0; y < down_; ++y)
    for (int x = 0; x < across_; ++x)
      if (active_[size_t(y) * size_t(across_) + size_t(x)]) tiles.push_back({x, y});
  return tiles;
}

void KPNNFTiles::unite(const KPNNFTiles& other) {
  // An index names the same tile only in grids of the same width, so a grid of another size
  // changes nothing.
  if (!sameSize(other)) return;
  for (size_t i = 0; i < active_.size(); ++i) active_[i] |= other.active_[i];
}

void KPNNFTiles::intersect(const KPNNFTiles& other) {
  if (!sameSize(other)) return;
  for (size_t i = 0; i < active_.size(); ++i) active_[i] &= other.active_[i];
}

void KPNNFTiles::markPixels(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1);
  y1 = std::min(y1, height_ - 1);
  // Also ends the call for an empty size, whose last pixel is -1.
  if (x0 > x1 || y0 > y1) return;
  for (int ty = y0 / kTileSide; ty <= y1 / kTileSide; ++ty)
    std::fill_n(active_.begin() + ptrdiff_t(ty) * across_ + x0 / kTileSide,
                x1 / kTileSide - x0 / kTileSide + 1, uint8_t(1));
}

void KPNNFTiles::markBorder(int reach) {
  if (reach <= 0) return;
  markPixels(0, 0, width_ - 1, reach - 1);
  markPixels(0, height_ - reach, width_ - 1, height_ - 1);
  markPixels(0, 0, reach - 1, height_ - 1);
  markPixels(width_ - reach, 0, width_ - 1, height_ - 1);
}

void KPNNFTiles::markHoleOf(const oZImage& marker, int scale, int reach) {
  const int grow = scale > 1 ? kFilterReach * scale + reach : reach;
  for (int y = 0; y < marker.height(); ++y) {
    const uint8_t* row = marker.getPixelY(0, y);
    for (int x = 0; x < marker.width(); ++x) {
      if (row[size_t(x) * 4] >= kHoleBelow) continue;
      // A run of hole pixels of the row marks its tiles at once.
      int end = x;
      while (end + 1 < marker.width() && row[size_t(end + 1) * 4] < kHoleBelow) ++end;
      // With scale 2 and reach 1, grow is 5: a run over pixels 3..4 of row 1 marks x 1..14 and y
      // -3..8, which markPixels clips to y 0..8.
      markPixels(x * scale - grow, y * scale - grow, (end + 1) * scale - 1 + grow,
                 (y + 1) * scale - 1 + grow);
      // The loop's own increment then resumes just past the run.
      x = end;
    }
  }
}
