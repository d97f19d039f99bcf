#pragma once

#include <cstdint>
#include <vector>

namespace plat::imageio {

// Colour that a HEIF nclx box describes by the code points of ITU-T H.273
// (colour primaries and transfer characteristics), turned into the ICC
// profile an embedded one would be. Known: the BT.709 (sRGB), Display P3 and
// BT.2020 primaries with the sRGB, BT.709, gamma 2.2 and linear curves;
// codes left unspecified stand for sRGB's.
class NclxColorProfile {
 public:
  // The profile's bytes; empty for sRGB itself, which needs none, and for a
  // combination not known here (a log line then), which is taken as sRGB.
  static std::vector<uint8_t> iccBytes(uint16_t colourPrimaries, uint16_t transferCharacteristics);
};

}  // namespace plat::imageio
