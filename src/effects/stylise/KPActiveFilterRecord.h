#pragma once

// The saved colour filter of a layer as typed values over a dictionary: the
// layer's attributes (written in place, under the attributes lock, so the
// compositor and the bake may read at any time) or a dictionary of the
// record's own. A record is made for one operation and dropped; the entries
// outlive it.
//
// Entries (key, stored as, value when missing):
//   "brightness" "contrast" "hue"           real    0
//   "exposure" "red" "green" "blue"
//   "saturation"                            real    1
//   "effectStrength"                        real    1
//   "blurRadius"                            real    0
//   "effectIndex"                           integer 0  (0 none, k preset k-1)
//   "invertRed" "invertGreen" "invertBlue"  boolean false
//   "valuedCurve" "redCurve" "greenCurve"
//   "blueCurve"                             integers x0 y0 x1 y1 ... (0..255,
//                                           x ascending)  0 0 255 255
// An entry of the wrong type, a number that is not finite, an effect index
// outside 0..63 or a curve that is not such a list reads as missing. Loading
// from outside (updateWithJSONData, removeDamagedEntries) drops or replaces
// such entries with a log line each.
//
// Two numbers count as equal when they differ by less than 0.01 (the group
// tests and the comparisons); index, flags and curves compare exactly.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "gpu/KPActiveFilter.h"
#include "platform/foundation/Value.h"

class KPLayer;

class KPActiveFilterRecord : public KPActiveFilter {
 public:
  static constexpr float kTolerance = 0.01f;
  static constexpr int kMaxEffectIndex = 63;

  // A record over a dictionary of its own (empty, or a copy of `params`).
  static std::shared_ptr<KPActiveFilterRecord> init();
  static std::shared_ptr<KPActiveFilterRecord> initWithParams(plat::Value params);
  // A record over the layer's attributes; with no layer (or once the layer
  // is gone) a record without a dictionary: every getter answers the
  // missing value, setters do nothing, duplicateParams nothing.
  static std::shared_ptr<KPActiveFilterRecord> initWithLayer(const std::shared_ptr<KPLayer>& layer);
  // Makes these records every layer's saved filter.
  static void install();

  // Views another dictionary: a copy of its own, or a layer's attributes.
  void attach(plat::Value params);
  void attachLayer(const std::shared_ptr<KPLayer>& layer);

  // --- values
  float brightness() const override;
  float contrast() const override;
  float exposure() const override;
  float red() const override;
  float green() const override;
  float blue() const override;
  float hue() const override;
  float saturation() const override;
  float blurRadius() const override;
  float effectStrenght() const override;
  int effectIndex() const override;
  bool invertRed() const override;
  bool invertGreen() const override;
  bool invertBlue() const override;
  std::vector<int> valueCurve() const override;
  std::vector<int> redCurve() const override;
  std::vector<int> greenCurve() const override;
  std::vector<int> blueCurve() const override;

  // Non-finite numbers, an index outside 0..63 and curves that are not a
  // list as above are refused (logged); an empty curve is stored (it reads
  // as the identity).
  void setBrightness(float value);
  void setContrast(float value);
  void setExposure(float value);
  void setRed(float value);
  void setGreen(float value);
  void setBlue(float value);
  void setHue(float value);
  void setSaturation(float value);
  void setBlurRadius(float value);
  void setEffectStrenght(float value);
  void setEffectIndex(int value);
  void setInvertRed(bool value);
  void setInvertGreen(bool value);
  void setInvertBlue(bool value);
  void setValueCurve(const std::vector<int>& points);
  void setRedCurve(const std::vector<int>& points);
  void setGreenCurve(const std::vector<int>& points);
  void setBlueCurve(const std::vector<int>& points);

  std::optional<plat::Value> duplicateParams() const override;

  // --- resets, each writing its keys explicitly
  void resetAllFilters() override;
  void resetBECFilter();
  void resetRGBFilter();
  void resetHSIFilter();
  void resetBlurFilter();
  void resetInvertFilter();
  void resetFxFilter();
  void resetCurveFilter();

  // --- group tests
  bool isLookupFilterActive() const override;
  bool isBECFilterActive() const;
  bool isRGBFilterActive() const;
  bool isInvertFilterActive() const;
  bool isCurveFilterActive() const;
  bool isEffectFilterActive() const;
  bool isGrayFilterActive() const override;
  bool isSaturationFilterActive() const override;
  bool isHueFilterActive() const override;
  bool isBlurFilterActive() const override;
  static bool isCurveActive(const std::vector<int>& points);
  static bool isNumberIsAproximately(float a, float b);

  // --- comparisons; false against null
  bool areLookupParamsEqual(const KPActiveFilter* other) const override;
  bool areSaturationParamsEqual(const KPActiveFilter* other) const;
  bool areHueParamsEqual(const KPActiveFilter* other) const;
  bool areBlurParamsEqual(const KPActiveFilter* other) const;
  bool areParamsEqual(const KPActiveFilter* other) const;

  // --- the project file's "filter" object
  plat::Value getData() const override;
  // Sets every entry from the object, a missing or unusable one (logged) to
  // its missing value; false only when the object is no dictionary.
  bool updateWithJSONData(const plat::Value& data) override;
  void removeDamagedEntries() override;

  KPActiveFilterRecord() = default;

 private:
  struct FloatEntry {
    const char* key;
    float missing;
  };
  float floatValue(const FloatEntry& entry) const;
  void setFloat(const FloatEntry& entry, float value);
  bool flagValue(const char* key) const;
  std::vector<int> curveValue(const char* key) const;
  void setCurve(const char* key, const std::vector<int>& points);
  std::optional<plat::Value> entry(std::string_view key) const;
  void store(std::string_view key, plat::Value value);
  bool read(const std::function<void(const plat::Value&)>& look) const;
  void change(const std::function<void(plat::Value&)>& edit);

  enum class Source { None, Own, Layer };
  Source source_ = Source::Own;
  plat::Value own_ = plat::Value::dictionary();
  std::weak_ptr<KPLayer> layer_;
};
