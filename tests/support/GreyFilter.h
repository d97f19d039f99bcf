#pragma once

// A saved colour filter that turns colours grey, as the grey preset does.
// Its dictionary is the layer's attributes: "on" says whether it is set (set
// when absent), and a reset clears it.

#include <optional>
#include <utility>
#include <vector>

#include "gpu/KPActiveFilter.h"
#include "platform/foundation/Value.h"

namespace testsupport {

class GreyFilter : public KPActiveFilter {
 public:
  explicit GreyFilter(plat::Value params) : params_(std::move(params)) {}
  bool isLookupFilterActive() const override { return on(); }
  bool isGrayFilterActive() const override { return on(); }
  bool isSaturationFilterActive() const override { return false; }
  bool isHueFilterActive() const override { return false; }
  bool areLookupParamsEqual(const KPActiveFilter*) const override { return false; }
  std::optional<plat::Value> duplicateParams() const override { return params_; }
  void resetAllFilters() override { params_["on"] = false; }
  // A project's filter object: only "on", which must be a boolean.
  bool updateWithJSONData(const plat::Value& data) override {
    const plat::Value* value = data.isDictionary() ? data.find("on") : nullptr;
    if (!data.isDictionary() || (value && !value->isBool())) return false;
    params_ = plat::Value::dictionary({{"on", !value || value->asBool()}});
    return true;
  }
  float effectStrenght() const override { return 1; }
  std::vector<int> valueCurve() const override { return identity(); }
  std::vector<int> redCurve() const override { return identity(); }
  std::vector<int> greenCurve() const override { return identity(); }
  std::vector<int> blueCurve() const override { return identity(); }

  // Installs the filter as every layer's.
  static void install() {
    setMaker([](const plat::Value& params) { return std::make_shared<GreyFilter>(params); });
  }
  // The grey the filter gives an opaque colour.
  static double greyOf(double red, double green, double blue) {
    return 0.3 * red + 0.59 * green + 0.11 * blue;
  }

 private:
  static std::vector<int> identity() { return {0, 0, 255, 255}; }
  bool on() const {
    const auto* value = params_.isDictionary() ? params_.find("on") : nullptr;
    return !value || value->asBool();
  }
  plat::Value params_;
};

}  // namespace testsupport
