#pragma once

// The cast shadow of one layer: colour, opacity, blur and the quadrilateral
// the layer's silhouette is projected onto. Corners are in the layer's own
// placement frame, -1..1 on both axes with y down; the defaults are the
// layer's own rectangle, so a new shadow lies exactly under its layer.
//
// Stored in the layer's keyed archive (class "KPShadowParams") and as the
// "shadow" object of a layer in the project JSON. Plain properties, no
// locking: used on the main thread like the layer that holds it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/Value.h"

namespace plat {
class KeyedUnarchiver;
}

class KPShadowParams : public plat::Archivable {
 public:
  static constexpr const char* kClassName = "KPShadowParams";

  // Black at alpha 200, blur 5, corners on the layer's rectangle, enabled.
  KPShadowParams() = default;
  // A copy of all fifteen values.
  static std::shared_ptr<KPShadowParams> initWithParams(const KPShadowParams& params);

  uint8_t red() const { return red_; }
  void setRed(uint8_t value) { red_ = value; }
  uint8_t green() const { return green_; }
  void setGreen(uint8_t value) { green_ = value; }
  uint8_t blue() const { return blue_; }
  void setBlue(uint8_t value) { blue_ = value; }
  // 0..255; composites use alpha / 255.
  uint8_t alpha() const { return alpha_; }
  void setAlpha(uint8_t value) { alpha_ = value; }
  // Kept but neither drawn nor exported.
  bool disabled() const { return disabled_; }
  void setDisabled(bool value) { disabled_ = value; }
  float blurRadius() const { return blurRadius_; }
  void setBlurRadius(float value) { blurRadius_ = value; }

  float pointTLX() const { return pointTLX_; }
  void setPointTLX(float value) { pointTLX_ = value; }
  float pointTLY() const { return pointTLY_; }
  void setPointTLY(float value) { pointTLY_ = value; }
  float pointTRX() const { return pointTRX_; }
  void setPointTRX(float value) { pointTRX_ = value; }
  float pointTRY() const { return pointTRY_; }
  void setPointTRY(float value) { pointTRY_ = value; }
  float pointBLX() const { return pointBLX_; }
  void setPointBLX(float value) { pointBLX_ = value; }
  float pointBLY() const { return pointBLY_; }
  void setPointBLY(float value) { pointBLY_ = value; }
  float pointBRX() const { return pointBRX_; }
  void setPointBRX(float value) { pointBRX_ = value; }
  float pointBRY() const { return pointBRY_; }
  void setPointBRY(float value) { pointBRY_ = value; }

  // Keyed archive: "red", "green", "blue", "alpha" (integers), "blurRadius",
  // "tlx", "tly", "trx", "try", "blx", "bly", "brx", "bry" (float32) and
  // "disabled" (the real 1.0 or 0.0), in that order, each a number object.
  static bool supportsSecureCoding() { return true; }
  std::string className() const override { return kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override;
  // A missing key reads as 0 (NO); colour and alpha outside 0..255 are
  // clamped into it.
  static std::shared_ptr<plat::Archivable> initWithCoder(plat::KeyedUnarchiver& coder);
  // Makes the class decodable by name; safe to call more than once.
  static void registerArchiveClass();

  // The JSON "shadow" object: "color" [r, g, b, 255], "alpha" alpha / 255,
  // "blur", and the corners "tl", "tr", "br", "bl" as [x, y]. Nothing when
  // alpha is 0 or the shadow is disabled: such a shadow is not exported.
  std::optional<plat::Value> getShadowData() const;
  // Fills the fields from a "shadow" object from outside. A missing key, and
  // a "color" of fewer than three numbers, keeps the field's value (the
  // defaults, on a new object); a corner that is not exactly two finite
  // numbers reads as (0, 0). "alpha" times 255 is truncated and clamped into
  // 0..255, "blur" clamped at 0; non-finite numbers are ignored. `disabled`
  // never changes. False (and nothing changed) when `data` is no object.
  bool updateWithData(const plat::Value& data);

 private:
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
  uint8_t alpha_ = 200;
  bool disabled_ = false;
  float blurRadius_ = 5.0f;
  float pointTLX_ = -1;
  float pointTLY_ = -1;
  float pointTRX_ = 1;
  float pointTRY_ = -1;
  float pointBLX_ = -1;
  float pointBLY_ = 1;
  float pointBRX_ = 1;
  float pointBRY_ = 1;
};
