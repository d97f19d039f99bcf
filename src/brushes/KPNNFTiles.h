#pragma once

// Which 8 x 8 tiles of a field's destination its kernels run on. A tile is
// active or not; the kernels run one threadgroup per active tile, in
// row-major order, so a pixel keeps the threadgroup (and the neighbours in
// it) that a dispatch over the whole destination gives it.
//
// What it promises
// - all() covers every pixel of the size; the marking functions only add
//   tiles, clipped to the size.
// - list() names the active tiles in row-major order, in tile units.
//
// What it leaves to callers
// - Knowing which pixels can change: a pixel outside the active tiles must
//   already hold what the kernels would write there.

#include <cstdint>
#include <vector>

#include "platform/graphics/Geometry.h"

class oZImage;

class KPNNFTiles {
 public:
  static constexpr int kTileSide = 8;

  struct Tile {
    int32_t x = 0;
    int32_t y = 0;
  };
  static_assert(sizeof(Tile) == 8);

  KPNNFTiles() = default;
  // No tile of `size` active.
  explicit KPNNFTiles(plat::Size size);
  // Every tile of `size` active.
  static KPNNFTiles all(plat::Size size);

  int width() const { return width_; }
  int height() const { return height_; }
  int across() const { return across_; }
  int down() const { return down_; }
  bool isActive(int tileX, int tileY) const;
  bool isPixelActive(int x, int y) const { return isActive(x / kTileSide, y / kTileSide); }
  size_t activeCount() const;
  std::vector<Tile> list() const;

  // Activates the tiles active in `other`, of the same size.
  void unite(const KPNNFTiles& other);
  // Keeps active only the tiles active in `other` too, of the same size.
  void intersect(const KPNNFTiles& other);
  bool sameSize(const KPNNFTiles& other) const { return width_ == other.width_ && height_ == other.height_; }
  // Activates the tiles that meet the pixels x0..x1, y0..y1 (inclusive).
  void markPixels(int x0, int y0, int x1, int y1);
  // The pixels within `reach` of the destination's edge: a patch centred
  // there leaves the picture, so their matches are never the pixel itself.
  void markBorder(int reach);
  // The pixels within `reach` of a hole pixel (red below one half) of
  // `marker`, a level `scale` times coarser than this one (1, 2, 4, ...).
  // With a scale above 1 the marker is taken as scaled up with linear
  // filtering: each of its hole pixels stands for its own square of this
  // level grown by two of its pixels, the farthest that filtering carries a
  // value below one half.
  void markHoleOf(const oZImage& marker, int scale, int reach);

 private:
  int width_ = 0;
  int height_ = 0;
  int across_ = 0;
  int down_ = 0;
  std::vector<uint8_t> active_;
};
