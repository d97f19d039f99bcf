/*
 * Turns the two H.273 colour codes of an image into the bytes of an ICC profile. One code selects
 * primaries, the other a decoding curve, and ColorProfile builds the profile from both. An empty
 * result means that the caller gets no profile, either because the colour is sRGB already or
 * because none could be made.
 */
#include "platform/imageio/NclxColorProfile.h"

#include "platform/foundation/Log.h"
#include "platform/imageio/ColorProfile.h"

#include <optional>

namespace plat::imageio {

namespace {

// Code points of ITU-T H.273.
constexpr uint16_t kPrimariesBT709 = 1;
constexpr uint16_t kPrimariesUnspecified = 2;
constexpr uint16_t kPrimariesBT2020 = 9;
constexpr uint16_t kPrimariesDisplayP3 = 12;
constexpr uint16_t kTransferBT709 = 1;
constexpr uint16_t kTransferUnspecified = 2;
constexpr uint16_t kTransferGamma22 = 4;
constexpr uint16_t kTransferBT601 = 6;
constexpr uint16_t kTransferLinear = 8;
constexpr uint16_t kTransferSRGB = 13;
constexpr uint16_t kTransferBT2020TenBit = 14;
constexpr uint16_t kTransferBT2020TwelveBit = 15;

constexpr double kD65X = 0.3127, kD65Y = 0.3290;

std::optional<ColorProfile::Primaries> primariesFor(uint16_t code) {
  switch (code) {
    case kPrimariesBT709:
    case kPrimariesUnspecified:
      return ColorProfile::Primaries{0.640, 0.330, 0.300, 0.600, 0.150, 0.060, kD65X, kD65Y};
    case kPrimariesDisplayP3:
      return ColorProfile::Primaries{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kD65X, kD65Y};
    case kPrimariesBT2020:
      return ColorProfile::Primaries{0.708, 0.292, 0.170, 0.797, 0.131, 0.046, kD65X, kD65Y};
    default:
      return std::nullopt;
  }
}

// The decoding curves: the inverse of the camera curve for BT.709, whose
// BT.601 and BT.2020 codes name the same curve.
std::optional<ColorProfile::ToneCurve> curveFor(uint16_t code) {
  switch (code) {
    case kTransferSRGB:
    case kTransferUnspecified:
      // The numbers are exponent, scale, offset, slope of the linear part and the threshold where
      // the power part takes over. An encoded 0.5 is above 0.04045, so it decodes to ((0.5 +
      // 0.055) / 1.055)^2.4, about 0.214.
      return ColorProfile::ToneCurve{2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    case kTransferBT709:
    case kTransferBT601:
    case kTransferBT2020TenBit:
    case kTransferBT2020TwelveBit:
      return ColorProfile::ToneCurve{1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
    case kTransferGamma22:
      // A threshold of 0 leaves no linear part, so the curve is a pure power.
      return ColorProfile::ToneCurve{2.2, 1.0, 0.0, 0.0, 0.0};
    case kTransferLinear:
      return ColorProfile::ToneCurve{1.0, 1.0, 0.0, 0.0, 0.0};
    default:
      return std::nullopt;
  }
}

// Unspecified codes count as sRGB here, matching the defaults in primariesFor and curveFor. The
// pair (2, 2) is sRGB, but (1, 1) is not, because its BT.709 curve differs.
bool isSRGB(uint16_t colourPrimaries, uint16_t transferCharacteristics) {
  return (colourPrimaries == kPrimariesBT709 || colourPrimaries == kPrimariesUnspecified) &&
         (transferCharacteristics == kTransferSRGB || transferCharacteristics == kTransferUnspecified);
}

}  // namespace

std::vector<uint8_t> NclxColorProfile::iccBytes(uint16_t colourPrimaries, uint16_t transferCharacteristics) {
  if (isSRGB(colourPrimaries, transferCharacteristics)) return {};
  const auto primaries = primariesFor(colourPrimaries);
  const auto curve = curveFor(transferCharacteristics);
  // One unknown code discards the other too: primaries 9 with transfer 16 give no profile,
  // although the primaries are known.
  if (!primaries || !curve) {
    logWarning("HEIC colour of primaries {} and transfer characteristics {} is not known; taken as sRGB",
               colourPrimaries, transferCharacteristics);
    return {};
  }
  const auto profile = ColorProfile::fromPrimariesAndCurve(*primaries, *curve);
  return profile ? profile->bytes() : std::vector<uint8_t>{};
}

}  // namespace plat::imageio
