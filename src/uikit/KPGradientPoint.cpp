/*
 * Creates, copies and archives a single gradient stop. Encoding and decoding use the same five
 * keys, so a key changed on one side alone would lose that value.
 */
#include "uikit/KPGradientPoint.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Value.h"

std::shared_ptr<KPGradientPoint> KPGradientPoint::initWithPositionColor(float position,
                                                                        const plat::graphics::Color& color) {
  return std::make_shared<KPGradientPoint>(position, color);
}

// The copy is a separate object, so editing it leaves the gradient that holds the original
// unchanged.
std::shared_ptr<KPGradientPoint> KPGradientPoint::copy() const {
  return std::make_shared<KPGradientPoint>(*this);
}

void KPGradientPoint::encodeWithCoder(plat::KeyedArchiver& coder) const {
  coder.encodeValue(kPositionKey, plat::Value(position_));
  // Channels are narrowed to 32-bit floats, so a colour can come back slightly rounded.
  coder.encodeValue(kColorRKey, plat::Value(static_cast<float>(color_.red)));
  coder.encodeValue(kColorGKey, plat::Value(static_cast<float>(color_.green)));
  coder.encodeValue(kColorBKey, plat::Value(static_cast<float>(color_.blue)));
  coder.encodeValue(kColorAKey, plat::Value(static_cast<float>(color_.alpha)));
}

std::shared_ptr<plat::Archivable> KPGradientPoint::initWithCoder(plat::KeyedUnarchiver& coder) {
  // Reading through a double loses nothing, since a double holds every float exactly.
  const auto decodeFloat = [&coder](const char* key) { return static_cast<float>(coder.decodeDouble(key)); };
  const float red = decodeFloat(kColorRKey);
  const float green = decodeFloat(kColorGKey);
  const float blue = decodeFloat(kColorBKey);
  const float alpha = decodeFloat(kColorAKey);
  return std::make_shared<KPGradientPoint>(decodeFloat(kPositionKey),
                                           plat::graphics::Color{red, green, blue, alpha});
}
