#pragma once

// Base of the stylise panels whose sections each pair a slider value with a
// colour: the slider as in KPColorToolSliderSettings, and the colour button
// of KPColorButtonSliderSettings for the section's colour in the store,
// shown again whenever the section's slider is.

#include <vector>

#include "colortools/KPColorButtonSliderSettings.h"

class KPColorSliderSettings : public KPColorButtonSliderSettings {
 public:
  void updateSlider() override;
  // The current section's colour in the store.
  plat::graphics::Color sectionColor() const;

 protected:
  // The colour store key of each section, in section order.
  KPColorSliderSettings(std::vector<Section> sections, std::vector<const char*> colorKeys);
  plat::graphics::Color storedColor() const override { return sectionColor(); }
  // Under the section's key, as its four components.
  bool storeColor(const plat::graphics::Color& color) override;

 private:
  const char* colorKey() const;

  std::vector<const char*> colorKeys_;
};
