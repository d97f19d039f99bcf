#pragma once

// Base of the adjustment panels that are one slider over a strip of
// categories: each category names one 0..1 property of the panel's
// adjustment, which the slider shows and writes (as 0..100). The panel
// writes only the layer's live adjustment object; the editor stores,
// records and restores. A category whose property the adjustment lacks (an
// adjustment of another kind) leaves the slider alone and writes nothing.

#include <functional>
#include <string>
#include <vector>

#include "features/KPToolSettings.h"

class KPAdjustSliderSettings : public KPToolSettings {
 public:
  struct Category {
    std::string label;
    // The property in the adjustment, or null when it has none.
    std::function<double*(KPLayerAdjust&)> property;
  };

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;

  // The category's property of a kind T.
  template <class T, double T::*member>
  static std::function<double*(KPLayerAdjust&)> propertyOf() {
    return [](KPLayerAdjust& adjust) -> double* {
      auto* kind = dynamic_cast<T*>(&adjust);
      return kind ? &(kind->*member) : nullptr;
    };
  }

 protected:
  explicit KPAdjustSliderSettings(std::vector<Category> categories) : categories_(std::move(categories)) {}

 private:
  double* currentProperty() const;

  std::vector<Category> categories_;
};
