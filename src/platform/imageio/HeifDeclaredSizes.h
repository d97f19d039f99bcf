#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace plat::imageio {

// The picture sizes a HEIF file declares, read from its meta box before
// libheif sees the file. libheif allocates the whole canvas of a grid or an
// overlay at the size the item's own data claims before it decodes a single
// tile, whatever the item's size property says, and it holds sizes only to
// a limit per side. So every image item's size property (ispe) and every
// grid's and overlay's canvas are held to the pixel cap here, in time
// proportional to the meta box: the alpha, depth and thumbnail pictures and
// the tiles are items like the primary one.
class HeifDeclaredSizes {
 public:
  // False, with the item and its size in the log, for a file to refuse: a
  // size beyond the cap, or boxes too damaged to tell.
  static bool areWithinLimits(std::span<const uint8_t> data);

 private:
  // Empty when every size is within the cap, else what is wrong.
  static std::string problemWith(std::span<const uint8_t> data);
};

}  // namespace plat::imageio
