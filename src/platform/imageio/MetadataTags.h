#pragma once

#include <span>
#include <string_view>

namespace plat::imageio {

// Names of the property dictionary: top-level keys and the blocks.
inline constexpr std::string_view kPixelWidth = "PixelWidth";
inline constexpr std::string_view kPixelHeight = "PixelHeight";
inline constexpr std::string_view kOrientation = "Orientation";
inline constexpr std::string_view kDPIWidth = "DPIWidth";
inline constexpr std::string_view kDPIHeight = "DPIHeight";
inline constexpr std::string_view kColorModel = "ColorModel";
inline constexpr std::string_view kDepth = "Depth";
inline constexpr std::string_view kHasAlpha = "HasAlpha";
inline constexpr std::string_view kExifBlock = "{EXIF}";
inline constexpr std::string_view kIptcBlock = "{IPTC}";
inline constexpr std::string_view kGpsBlock = "{GPS}";
inline constexpr std::string_view kTiffBlock = "{TIFF}";
inline constexpr std::string_view kColorModelRGB = "RGB";
inline constexpr std::string_view kColorModelGray = "Gray";

// How a property is held in the dictionary and in the file.
enum class TagKind {
  Integer,      // integer number
  Real,         // real number, a rational in the file
  Text,         // string
  IntegerList,  // array of integers
  RealList,     // array of reals
  Version,      // array [major, minor(, patch)], four ASCII digits in the file ("0232")
  Coordinate,   // real degrees, three rationals (degrees, minutes, seconds) in the file
  Time,         // "HH:MM:SS.ss", three rationals in the file
};

// One property of the {EXIF}, {TIFF} or {GPS} block and its EXIF tag.
struct ExifTagRule {
  std::string_view block;
  std::string_view name;
  std::string_view exifKey;
  TagKind kind;
};

// One property of the {IPTC} block and its IPTC-IIM dataset.
struct IptcTagRule {
  std::string_view name;
  std::string_view iptcKey;
  bool isList;  // repeatable dataset, an array of strings in the dictionary
};

std::span<const ExifTagRule> exifTagRules();
std::span<const IptcTagRule> iptcTagRules();

}  // namespace plat::imageio
