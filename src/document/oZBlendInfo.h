#pragma once

// The placement of a layer, or of any image drawn over the canvas: its size,
// position, rotation, opacity and blend mode relative to the canvas. In
// canvas fractions (x right, y down) the unrotated rectangle spans
//   (1 - offset.x - scale.width, 1 - offset.y - scale.height) .. (1 - offset.x, 1 - offset.y),
// so offsets count from the right and bottom edges; the rectangle is then
// turned by `angle` (radians, clockwise on screen) about its centre.
//
// A plain value: copied, never shared. Every function here is pure and safe
// from any thread.
//
// Stored forms:
// - 28 bytes, little-endian: scale.width, scale.height, offset.x, offset.y,
//   angle, alpha as float32, then blendMode as int32 (history records and
//   placement snapshots);
// - seven keys of a layer's keyed archive;
// - the "blendInfo" object of the project JSON.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

namespace plat {
class KeyedArchiver;
class KeyedUnarchiver;
}  // namespace plat

enum oZBlendMode : int32_t {
  oZBlendModeNormal = 0,
  oZBlendModeMultiply = 1,
  oZBlendModeScreen = 2,
  oZBlendModeOverlay = 3,
  oZBlendModeDarken = 4,
  oZBlendModeLighten = 5,
  oZBlendModeColorDodge = 6,
  oZBlendModeColorBurn = 7,
  oZBlendModeSoftLight = 8,
  oZBlendModeHardLight = 9,
  oZBlendModeDifference = 10,
  oZBlendModeExclusion = 11,
  oZBlendModeHue = 12,
  oZBlendModeSaturation = 13,
  oZBlendModeColor = 14,
  oZBlendModeLuminosity = 15,
  oZBlendModePlusDarker = 16,
  oZBlendModePlusLighter = 17,
};

inline constexpr int32_t kBlendModeCount = 18;

// All zero when default-constructed (a layer's placement before its creator
// sets one); oZBlendInfoMakeDefault gives the whole-canvas placement.
struct oZBlendInfo {
  plat::Size scale;
  plat::Point offset;
  float angle = 0;
  float alpha = 0;
  int32_t blendMode = oZBlendModeNormal;
};

// Scale (1, 1), offset (0, 0), angle 0, alpha 1, Normal: covers the canvas.
oZBlendInfo oZBlendInfoMakeDefault();

// Alpha, angle and mode exactly equal; scale and offset equal to five decimal
// places (each value times 100000, truncated to a 32-bit integer).
bool oZBlendInfoEqualToBlendInfo(const oZBlendInfo& a, const oZBlendInfo& b);
// Same mode, every other value within 0.001.
bool oZBlendInfoNearlyEqual(const oZBlendInfo& a, const oZBlendInfo& b);
// Angle exactly equal, scale and offset as in oZBlendInfoEqualToBlendInfo;
// alpha and mode ignored.
bool oZBlendInfoSameGeometry(const oZBlendInfo& a, const oZBlendInfo& b);

// Turns the placement into its inverse: the canvas as seen from the layer's
// own frame. `canvasAspect` is canvas width / height. Alpha and mode stay.
void oZBlendInfoInvert(oZBlendInfo& info, float canvasAspect);

// "Unknown" for any value outside 0..17 (negative values included).
std::string oZBlendModeDisplayName(int32_t mode);
std::string oZBlendModeKey(int32_t mode);
// The mode whose stored key matches exactly; anything else is Normal.
oZBlendMode oZBlendModeFromKey(std::string_view key);

// The 28-byte form. Reading starts from the record's own values (narrowed to
// float32) and replaces them field by field; the fields the stream cannot
// supply whole keep those values. Both answer whether all 28 bytes went
// through.
bool oZBlendInfoWrite(const oZBlendInfo& info, std::ostream& out);
bool oZBlendInfoRead(oZBlendInfo& info, std::istream& in);

// The seven keys a layer's archive carries its placement under: "alpha",
// "angle", "scaleX", "scaleY", "offsetX", "offsetY" as float32 numbers and
// "blendMode" as an integer number, in that order. A missing key reads as 0.
void oZBlendInfoEncode(const oZBlendInfo& info, plat::KeyedArchiver& coder);
oZBlendInfo oZBlendInfoDecode(const plat::KeyedUnarchiver& coder);

// The project JSON's "blendInfo" object: "scale" and "offset" as [x, y]
// float32 pairs, "angle", "alpha" and "blendMode" (the stored key).
plat::Value oZBlendInfoJSONData(const oZBlendInfo& info);
// The JSON comes from outside, so reading is stricter than writing: a
// missing object or key takes the whole-canvas placement's value (a missing
// "alpha" is opaque, not invisible); a present value of the wrong shape or
// type, a non-finite number, or a scale that is not above 0 refuses the
// object (nothing, plus a log line). Alpha is clamped into 0..1; an unknown
// mode key is Normal. Values are taken at float32 precision.
std::optional<oZBlendInfo> oZBlendInfoFromJSONData(const plat::Value& data);
