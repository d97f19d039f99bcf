/*
 * Holds a shadow as colour bytes, a blur radius, four corner points and a disabled flag, and
 * converts it to and from two stored forms. The keyed archive carries each of these fields and is
 * read into a fresh object. The dictionary form, written by getShadowData and read by
 * updateWithData, exists only for a visible shadow and is merged into the present values. Both
 * readers clamp the colour and alpha bytes through clampedByte.
 */
#include "document/KPShadowParams.h"

#include <algorithm>
#include <cmath>

#include "core/KPFormatUtil.h"
#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

using plat::Value;

namespace {

// Clamps before narrowing, since the cast alone would wrap: 300 gives 255 here instead of 44, and
// -5 gives 0.
uint8_t clampedByte(int64_t value) {
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

Value cornerArray(float x, float y) {
  return KPFormatUtil::arrayFromPoint({x, y});
}

// Corners that are present but unusable read as (0, 0), as pointFromArray
// reads any array that is not a pair.
void readCorner(const Value& data, std::string_view key, float& x, float& y) {
  const Value* array = data.find(key);
  // A missing corner keeps its present position, unlike one that is present but unusable.
  if (!array) return;
  const plat::Point point = KPFormatUtil::pointFromArray(*array);
  // One non-finite coordinate resets both, so a corner is never half old and half new.
  const bool finite = std::isfinite(point.x) && std::isfinite(point.y);
  x = finite ? static_cast<float>(point.x) : 0.0f;
  y = finite ? static_cast<float>(point.y) : 0.0f;
}

// Yields nothing for a missing key, a non-number, an infinity or a NaN, so the caller can leave
// its field alone.
std::optional<double> finiteNumber(const Value& data, std::string_view key) {
  const Value* value = data.find(key);
  if (!value || (!value->isInteger() && !value->isReal())) return std::nullopt;
  const double number = value->asDouble();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

}  // namespace

std::shared_ptr<KPShadowParams> KPShadowParams::initWithParams(const KPShadowParams& params) {
  return std::make_shared<KPShadowParams>(params);
}

// These keys are the stored format and must match those in initWithCoder; renaming one on a single
// side loses that field in existing archives.
void KPShadowParams::encodeWithCoder(plat::KeyedArchiver& coder) const {
  coder.encodeValue("red", Value(red_));
  coder.encodeValue("green", Value(green_));
  coder.encodeValue("blue", Value(blue_));
  coder.encodeValue("alpha", Value(alpha_));
  coder.encodeValue("blurRadius", Value(blurRadius_));
  coder.encodeValue("tlx", Value(pointTLX_));
  coder.encodeValue("tly", Value(pointTLY_));
  coder.encodeValue("trx", Value(pointTRX_));
  coder.encodeValue("try", Value(pointTRY_));
  coder.encodeValue("blx", Value(pointBLX_));
  coder.encodeValue("bly", Value(pointBLY_));
  coder.encodeValue("brx", Value(pointBRX_));
  coder.encodeValue("bry", Value(pointBRY_));
  // Written as a number, 1 or 0, and read back with decodeBool.
  coder.encodeValue("disabled", Value(disabled_ ? 1.0f : 0.0f));
}

std::shared_ptr<plat::Archivable> KPShadowParams::initWithCoder(plat::KeyedUnarchiver& coder) {
  auto params = std::make_shared<KPShadowParams>();
  const auto decodeFloat = [&coder](std::string_view key) {
    return static_cast<float>(coder.decodeDouble(key));
  };
  params->red_ = clampedByte(coder.decodeInt("red"));
  params->green_ = clampedByte(coder.decodeInt("green"));
  params->blue_ = clampedByte(coder.decodeInt("blue"));
  params->alpha_ = clampedByte(coder.decodeInt("alpha"));
  params->blurRadius_ = decodeFloat("blurRadius");
  params->pointTLX_ = decodeFloat("tlx");
  params->pointTLY_ = decodeFloat("tly");
  params->pointTRX_ = decodeFloat("trx");
  params->pointTRY_ = decodeFloat("try");
  params->pointBLX_ = decodeFloat("blx");
  params->pointBLY_ = decodeFloat("bly");
  params->pointBRX_ = decodeFloat("brx");
  params->pointBRY_ = decodeFloat("bry");
  params->disabled_ = coder.decodeBool("disabled");
  return params;
}

void KPShadowParams::registerArchiveClass() {
  plat::ArchiveClassRegistry::registerClass(kClassName, &KPShadowParams::initWithCoder);
}

std::optional<Value> KPShadowParams::getShadowData() const {
  // A fully transparent or disabled shadow has no dictionary form, so its colour and corners
  // survive only in the archive.
  if (alpha_ == 0 || disabled_) return std::nullopt;
  Value data = Value::dictionary();
  // The fourth component is fixed at 255 because the opacity travels separately under "alpha";
  // updateWithData likewise takes only red, green and blue from this array.
  data["color"] = Value::array({Value(red_), Value(green_), Value(blue_), Value(255)});
  data["alpha"] = Value(static_cast<float>(alpha_) / 255.0f);
  data["blur"] = Value(blurRadius_);
  data["tl"] = cornerArray(pointTLX_, pointTLY_);
  data["tr"] = cornerArray(pointTRX_, pointTRY_);
  data["br"] = cornerArray(pointBRX_, pointBRY_);
  data["bl"] = cornerArray(pointBLX_, pointBLY_);
  return data;
}

bool KPShadowParams::updateWithData(const Value& data) {
  if (!data.isDictionary()) {
    plat::logWarning("shadow: not an object; shadow left as it was");
    return false;
  }
  if (const auto color = KPFormatUtil::colorFromArray(data["color"])) {
    // Rounds to the nearest byte, so a component of 0.5 becomes 127.5 and then 128.
    red_ = clampedByte(std::lround(color->red * 255.0));
    green_ = clampedByte(std::lround(color->green * 255.0));
    blue_ = clampedByte(std::lround(color->blue * 255.0));
  }
  if (const auto alpha = finiteNumber(data, "alpha")) {
    // Truncated after the float32 product, as the value was always stored.
    const float scaled = static_cast<float>(std::clamp(*alpha, 0.0, 1.0)) * 255.0f;
    // Cuts the fraction off, unlike the colours: an alpha of 0.5 gives 127.5 and is stored as 127.
    alpha_ = clampedByte(static_cast<int64_t>(scaled));
  }
  // A negative blur becomes 0, while a missing or non-finite one keeps the present radius.
  if (const auto blur = finiteNumber(data, "blur")) blurRadius_ = std::max(0.0f, static_cast<float>(*blur));
  readCorner(data, "tl", pointTLX_, pointTLY_);
  readCorner(data, "tr", pointTRX_, pointTRY_);
  readCorner(data, "br", pointBRX_, pointBRY_);
  readCorner(data, "bl", pointBLX_, pointBLY_);
  // True says only that the data was a dictionary, even if no entry in it was usable. The disabled
  // flag is not touched, so a disabled shadow stays disabled after an update.
  return true;
}
