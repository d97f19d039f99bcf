/*
 * Compares, inverts and stores a layer's placement: scale, offset, angle, alpha and blend mode.
 * The same values go through three formats, a fixed-order binary stream, a keyed archive and JSON,
 * each with a matching reader, and all three narrow scale and offset from double to float32. The
 * readers differ in strictness: the stream reader keeps old values where data runs out, the
 * archive reader replaces only a mode outside int32, and the JSON reader refuses the whole
 * placement on a bad value. Blend modes are numbers in the first two formats and text keys in
 * JSON, translated through one table.
 */
#include "document/oZBlendInfo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "core/CpuImageFiles.h"
#include "core/oZUtility.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

using plat::Value;

namespace {

// The display name is for people and may contain spaces; the key is what JSON stores, so changing
// a key makes existing data fall back to Normal.
struct BlendModeName {
  const char* displayName;
  const char* key;
};

// A row's position is its mode number. Reordering rows would give stored numbers other names, and
// a larger kBlendModeCount without a new row would leave null names at the end.
constexpr std::array<BlendModeName, kBlendModeCount> kBlendModeNames{{
    {"Normal", "Normal"},
    {"Multiply", "Multiply"},
    {"Screen", "Screen"},
    {"Overlay", "Overlay"},
    {"Darken", "Darken"},
    {"Lighten", "Lighten"},
    {"Color Dodge", "ColorDodge"},
    {"Color Burn", "ColorBurn"},
    {"Soft Light", "SoftLight"},
    {"Hard Light", "HardLight"},
    {"Difference", "Difference"},
    {"Exclusion", "Exclusion"},
    {"Hue", "Hue"},
    {"Saturation", "Saturation"},
    {"Color", "Color"},
    {"Luminosity", "Luminosity"},
    {"Plus Darker", "PlusDarker"},
    {"Plus Lighter", "PlusLighter"},
}};

// Not a key in the table, so a placement exported with it reads back as Normal.
constexpr const char* kUnknownMode = "Unknown";

bool isKnownMode(int32_t mode) {
  // The unsigned cast covers negative numbers with the same comparison: -1 becomes 4294967295,
  // which is beyond the count.
  return static_cast<uint32_t>(mode) < static_cast<uint32_t>(kBlendModeCount);
}

// Scale and offset compare at five decimals, as 32-bit integers. Values no
// placement has saturate (NaN counts as 0) rather than overflow the cast.
int32_t fixedFive(double value) {
  // Truncation drops the sixth decimal: 0.1234561 and 0.1234569 both give 12345. Neighbours on
  // either side of a step still differ, as 0.1234599 gives 12345 and 0.1234601 gives 12346.
  const double scaled = std::trunc(value * 100000.0);
  if (std::isnan(scaled)) return 0;
  // Beyond about 21474.8 the results saturate, so 30000 and 40000 compare as equal.
  if (scaled >= 2147483647.0) return INT32_MAX;
  if (scaled <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}

bool sameFixedFive(double a, double b) {
  return fixedFive(a) == fixedFive(b);
}

bool sameScaleAndOffset(const oZBlendInfo& a, const oZBlendInfo& b) {
  return sameFixedFive(a.scale.width, b.scale.width) && sameFixedFive(a.scale.height, b.scale.height) &&
         sameFixedFive(a.offset.x, b.offset.x) && sameFixedFive(a.offset.y, b.offset.y);
}

// The limit is inclusive, and a NaN on either side gives false.
bool within(double a, double b, double tolerance) {
  return std::fabs(a - b) <= tolerance;
}

// Rounds to float32 but returns a double, so a decoded field holds exactly what the formats can
// store.
double asFloat32(double value) {
  return static_cast<float>(value);
}

// Sends the float's bit pattern through the int32 writer, so no rounding happens beyond the
// narrowing; readFloat32 reverses it.
void writeFloat32(std::ostream& out, double value) {
  core::imagefiles::writeInt32(out, std::bit_cast<int32_t>(static_cast<float>(value)));
}

// Replaces `field` only when the stream supplies all four bytes.
bool readFloat32(std::istream& in, float& field) {
  const auto bits = core::imagefiles::readInt32(in);
  if (!bits) return false;
  field = std::bit_cast<float>(*bits);
  return true;
}

// A number that JSON may hold for a float32 field: finite after narrowing.
std::optional<double> finiteFloat32(const Value& value) {
  if (!value.isInteger() && !value.isReal()) return std::nullopt;
  const double number = value.asDouble();
  // Written as a negated comparison because NaN fails every ordering and is thereby refused along
  // with infinities and numbers such as 1e39 that float32 cannot hold.
  if (!(std::fabs(number) <= std::numeric_limits<float>::max())) return std::nullopt;
  return asFloat32(number);
}

std::optional<std::pair<double, double>> finitePair(const Value& value) {
  if (!value.isArray() || value.size() != 2) return std::nullopt;
  const auto first = finiteFloat32(value[std::size_t{0}]);
  const auto second = finiteFloat32(value[std::size_t{1}]);
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

// Returns the empty result itself, so a reader can log and leave in a single return statement.
std::optional<oZBlendInfo> refuse(std::string_view key) {
  plat::logWarning("blendInfo: unusable \"{}\"; placement refused", key);
  return std::nullopt;
}

}  // namespace

oZBlendInfo oZBlendInfoMakeDefault() {
  oZBlendInfo info;
  info.scale = {1, 1};
  info.offset = {0, 0};
  info.angle = 0;
  info.alpha = 1;
  info.blendMode = oZBlendModeNormal;
  return info;
}

// Alpha and angle must match exactly, while scale and offset need to agree only to five decimals.
bool oZBlendInfoEqualToBlendInfo(const oZBlendInfo& a, const oZBlendInfo& b) {
  return a.alpha == b.alpha && a.angle == b.angle && a.blendMode == b.blendMode && sameScaleAndOffset(a, b);
}

// Angles are compared as plain numbers, so two that differ by a full turn are not nearly equal.
bool oZBlendInfoNearlyEqual(const oZBlendInfo& a, const oZBlendInfo& b) {
  constexpr double kTolerance = 0.001;
  return a.blendMode == b.blendMode && within(a.alpha, b.alpha, kTolerance) &&
         within(a.angle, b.angle, kTolerance) && within(a.scale.width, b.scale.width, kTolerance) &&
         within(a.scale.height, b.scale.height, kTolerance) && within(a.offset.x, b.offset.x, kTolerance) &&
         within(a.offset.y, b.offset.y, kTolerance);
}

// Leaves out alpha and blend mode, so placements that differ only in those count as the same
// geometry.
bool oZBlendInfoSameGeometry(const oZBlendInfo& a, const oZBlendInfo& b) {
  return a.angle == b.angle && sameScaleAndOffset(a, b);
}

// Replaces a layer's placement on the canvas with the canvas's placement relative to the layer.
// Without rotation, scale 0.5 and offset (0.25, 0.1) become scale 2 and offset (-0.5, -0.2), that
// is -offset / scale. The aspect is width over height; it and both scales must not be zero, since
// each is a divisor.
void oZBlendInfoInvert(oZBlendInfo& info, float canvasAspect) {
  // Unit: the canvas width; the canvas is 1 by k.
  const double k = 1.0 / canvasAspect;
  const double sw = info.scale.width;
  const double sh = info.scale.height;
  // The layer mirrored through the canvas centre: its top left corner at offset 0.25 becomes a
  // bottom right corner at 0.75. Vertical values are multiplied by k so that rotation works in
  // equal units on both axes.
  const plat::Point bottomRight{1 - info.offset.x, k * (1 - info.offset.y)};
  const plat::Point centre{1 - info.offset.x - sw / 2, k * (1 - info.offset.y - sh / 2)};
  // First the corner turns about the mirrored layer's own centre, then back by the same angle
  // about the canvas centre. Both steps need the original angle, so it is negated only at the end.
  const plat::Point turned = oZUtility::rotatePointWithMidPointWithAngle(bottomRight, centre, info.angle);
  const plat::Point back = oZUtility::rotatePointWithMidPointWithAngle(turned, {0.5, k / 2}, -info.angle);
  info.offset = {(back.x - 1) / sw, (back.y - k) / (k * sh)};
  info.scale = {1 / sw, 1 / sh};
  info.angle = -info.angle;
}

std::string oZBlendModeDisplayName(int32_t mode) {
  // The English names double as the keys of the translation tables.
  return isKnownMode(mode) ? kBlendModeNames[static_cast<std::size_t>(mode)].displayName : kUnknownMode;
}

std::string oZBlendModeKey(int32_t mode) {
  return isKnownMode(mode) ? kBlendModeNames[static_cast<std::size_t>(mode)].key : kUnknownMode;
}

// The match is exact and case-sensitive: "ColorDodge" is found, while the display name "Color
// Dodge" gives Normal, as does any other unknown text.
oZBlendMode oZBlendModeFromKey(std::string_view key) {
  for (std::size_t mode = 0; mode < kBlendModeNames.size(); ++mode) {
    if (key == kBlendModeNames[mode].key) return static_cast<oZBlendMode>(mode);
  }
  return oZBlendModeNormal;
}

// Seven 32-bit values without keys or a version, so their order is the format and must stay the
// same as in oZBlendInfoRead. A failed write leaves the stream in a failed state, so the single
// test at the end covers the earlier ones.
bool oZBlendInfoWrite(const oZBlendInfo& info, std::ostream& out) {
  writeFloat32(out, info.scale.width);
  writeFloat32(out, info.scale.height);
  writeFloat32(out, info.offset.x);
  writeFloat32(out, info.offset.y);
  writeFloat32(out, info.angle);
  writeFloat32(out, info.alpha);
  core::imagefiles::writeInt32(out, info.blendMode);
  return static_cast<bool>(out);
}

bool oZBlendInfoRead(oZBlendInfo& info, std::istream& in) {
  // Starts from the present values, so a stream that ends early changes only the fields it
  // supplied: after ten bytes both scales are new, the rest stay and the result is false.
  std::array<float, 6> fields{static_cast<float>(info.scale.width),
                              static_cast<float>(info.scale.height),
                              static_cast<float>(info.offset.x),
                              static_cast<float>(info.offset.y),
                              info.angle,
                              info.alpha};
  bool complete = true;
  // Once one field is missing, the short circuit stops further reads.
  for (float& field : fields) complete = complete && readFloat32(in, field);
  int32_t mode = info.blendMode;
  if (complete) {
    if (const auto stored = core::imagefiles::readInt32(in)) {
      mode = *stored;
    } else {
      complete = false;
    }
  }
  info.scale = {fields[0], fields[1]};
  info.offset = {fields[2], fields[3]};
  info.angle = fields[4];
  info.alpha = fields[5];
  info.blendMode = mode;
  return complete;
}

void oZBlendInfoEncode(const oZBlendInfo& info, plat::KeyedArchiver& coder) {
  coder.encodeValue("alpha", Value(info.alpha));
  coder.encodeValue("angle", Value(info.angle));
  coder.encodeValue("scaleX", Value(static_cast<float>(info.scale.width)));
  coder.encodeValue("scaleY", Value(static_cast<float>(info.scale.height)));
  coder.encodeValue("offsetX", Value(static_cast<float>(info.offset.x)));
  coder.encodeValue("offsetY", Value(static_cast<float>(info.offset.y)));
  coder.encodeValue("blendMode", Value(info.blendMode));
}

oZBlendInfo oZBlendInfoDecode(const plat::KeyedUnarchiver& coder) {
  oZBlendInfo info;
  info.alpha = static_cast<float>(coder.decodeDouble("alpha"));
  info.angle = static_cast<float>(coder.decodeDouble("angle"));
  info.scale = {asFloat32(coder.decodeDouble("scaleX")), asFloat32(coder.decodeDouble("scaleY"))};
  info.offset = {asFloat32(coder.decodeDouble("offsetX")), asFloat32(coder.decodeDouble("offsetY"))};
  const int64_t mode = coder.decodeInt("blendMode");
  // Only numbers outside int32 become Normal, 5000000000 for example. An unknown number within the
  // range, such as -1, is kept and is named "Unknown" when displayed.
  info.blendMode = (mode >= INT32_MIN && mode <= INT32_MAX) ? static_cast<int32_t>(mode) : oZBlendModeNormal;
  return info;
}

// The mode is written as its key rather than its number, so JSON does not depend on the order of
// the table.
Value oZBlendInfoJSONData(const oZBlendInfo& info) {
  Value data = Value::dictionary();
  data["scale"] = Value::array(
      {Value(static_cast<float>(info.scale.width)), Value(static_cast<float>(info.scale.height))});
  data["offset"] =
      Value::array({Value(static_cast<float>(info.offset.x)), Value(static_cast<float>(info.offset.y))});
  data["angle"] = Value(info.angle);
  data["alpha"] = Value(info.alpha);
  data["blendMode"] = Value(oZBlendModeKey(info.blendMode));
  return data;
}

std::optional<oZBlendInfo> oZBlendInfoFromJSONData(const Value& data) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  // Null means no placement was given and yields the default; a missing key likewise keeps that
  // field's default.
  if (data.isNull()) return info;
  if (!data.isDictionary()) return refuse("blendInfo");
  if (const Value* scale = data.find("scale")) {
    const auto pair = finitePair(*scale);
    // Tested after narrowing to float32, so a tiny positive scale such as 1e-50, which rounds to
    // 0, is refused too. Zero would break the divisions in oZBlendInfoInvert.
    if (!pair || pair->first <= 0 || pair->second <= 0) return refuse("scale");
    info.scale = {pair->first, pair->second};
  }
  if (const Value* offset = data.find("offset")) {
    const auto pair = finitePair(*offset);
    if (!pair) return refuse("offset");
    info.offset = {pair->first, pair->second};
  }
  if (const Value* angle = data.find("angle")) {
    const auto value = finiteFloat32(*angle);
    if (!value) return refuse("angle");
    info.angle = static_cast<float>(*value);
  }
  if (const Value* alpha = data.find("alpha")) {
    const auto value = finiteFloat32(*alpha);
    if (!value) return refuse("alpha");
    // Out-of-range alpha is corrected rather than refused: 1.5 becomes 1 and -0.2 becomes 0.
    info.alpha = std::clamp(static_cast<float>(*value), 0.0f, 1.0f);
  }
  if (const Value* mode = data.find("blendMode")) {
    if (!mode->isString()) return refuse("blendMode");
    // A mode that is not text refuses the placement, but unknown text is accepted as Normal.
    info.blendMode = oZBlendModeFromKey(*mode->getString());
  }
  return info;
}
