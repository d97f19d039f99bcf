#pragma once

// An ICC colour profile, and the conversion of pictures described by it into
// the working space, sRGB, through Little CMS with perceptual intent.
//
// What it promises: a profile that describes sRGB itself (same primaries,
// white and tone curves, whatever its name) converts nothing, so an sRGB
// picture keeps its exact values; alpha is never touched. Conversion runs on
// all cores. What it leaves to callers: finding the profile in a file
// (ColorProfileReader) and tagging what they write.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace plat::imageio {

class ColorProfile {
 public:
  // The working space's profile (IEC 61966-2.1), as Little CMS builds it.
  static const ColorProfile& sRGB();
  // Empty (and a log line) when the bytes are not a profile Little CMS can
  // open.
  static std::optional<ColorProfile> fromBytes(std::vector<uint8_t> bytes);

  // CIE xy chromaticities of the three primaries and the white.
  struct Primaries {
    double redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;
  };
  // From coded value V to linear light L, the ICC parametric curve of type
  // 4: L = (aV + b)^gamma from V = d on, L = cV below.
  struct ToneCurve {
    double gamma, a, b, c, d;
  };
  // A matrix-and-curve RGB profile, the same curve for every channel, as
  // Little CMS builds it; empty (and a log line) when it cannot.
  static std::optional<ColorProfile> fromPrimariesAndCurve(const Primaries& primaries,
                                                           const ToneCurve& curve);

  ~ColorProfile();
  ColorProfile(ColorProfile&&) noexcept;
  ColorProfile& operator=(ColorProfile&&) noexcept;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // An RGB profile whose conversion into sRGB changes no colour.
  bool isSRGB() const { return isSRGB_; }
  // Straight RGBA8 pixels (tightly packed) turned from this profile into
  // sRGB in place. False, pixels untouched, for a profile that is not RGB
  // (a grey or CMYK profile describes other numbers than ours) or a
  // conversion Little CMS cannot build.
  bool convertToSRGB(std::span<uint8_t> rgba) const;

 private:
  struct Handle;
  ColorProfile(std::vector<uint8_t> bytes, std::unique_ptr<Handle> handle);
  bool describesSRGB() const;

  std::vector<uint8_t> bytes_;
  std::unique_ptr<Handle> handle_;
  bool isSRGB_ = false;
};

}  // namespace plat::imageio
