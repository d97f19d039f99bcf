/*
 * Answers the KPActiveFilter queries straight from a stored dictionary, so a test can choose
 * filter values by writing plain numbers. The value getters go through real(), which supplies the
 * neutral value, and the saturation and hue activity flags are derived from those getters.
 * install() has to run before the code that asks the registered maker for a filter.
 */
#pragma once

// A saved colour filter over a layer's attribute dictionary that reports the
// values stored there under their own names ("brightness", "red",
// "invertRed", "hue", "saturation", "effectIndex", "effectStrenght",
// "blurRadius", "valueCurve"), neutral where a value is absent.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "gpu/KPActiveFilter.h"
#include "platform/foundation/Value.h"

namespace kovatest {

class ValueFilter : public KPActiveFilter {
 public:
  explicit ValueFilter(plat::Value params) : params_(std::move(params)) {}

  bool isLookupFilterActive() const override { return false; }
  bool isGrayFilterActive() const override { return false; }
  bool isSaturationFilterActive() const override { return saturation() != 1; }
  bool isHueFilterActive() const override { return hue() != 0; }
  bool areLookupParamsEqual(const KPActiveFilter*) const override { return false; }
  std::optional<plat::Value> duplicateParams() const override { return params_; }
  // An empty dictionary brings each getter back to its neutral value, which also turns the
  // saturation and hue flags off.
  void resetAllFilters() override { params_ = plat::Value::dictionary(); }

  float brightness() const override { return real("brightness", 0); }
  float red() const override { return real("red", 1); }
  float hue() const override { return real("hue", 0); }
  float saturation() const override { return real("saturation", 1); }
  float blurRadius() const override { return real("blurRadius", 0); }
  float effectStrenght() const override { return real("effectStrenght", 0); }
  // The cast drops the fraction, so a stored 2.9 gives index 2.
  int effectIndex() const override { return static_cast<int>(real("effectIndex", 0)); }
  bool invertRed() const override { return real("invertRed", 0) != 0; }
  std::vector<int> valueCurve() const override {
    // With nothing stored the list is 0, 0, 128, 128, 255, 255; a stored 200 changes just the
    // fourth entry, giving 0, 0, 128, 200, 255, 255.
    const float middle = real("valueCurve", 128);
    return {0, 0, 128, static_cast<int>(middle), 255, 255};
  }

  static void install() {
    setMaker([](const plat::Value& params) { return std::make_shared<ValueFilter>(params); });
  }

 private:
  float real(std::string_view key, float neutral) const {
    // Parameters that are not a dictionary are never searched and count as having no values.
    const plat::Value* value = params_.isDictionary() ? params_.find(key) : nullptr;
    return value ? static_cast<float>(value->asDouble()) : neutral;
  }

  plat::Value params_;
};

}  // namespace kovatest
