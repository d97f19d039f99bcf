#pragma once

// Base of the colour tools' panels whose sections each put one store value
// on the panel's slider: a table of sections (the name, the store key, how
// the slider shows the value and whether it snaps at 0.5; no key leaves the
// slider untied). updateSlider
// sets the slider's range 0..1 with the section's scale and bias and the
// store value; updateSettings writes the slider back under the key. Sections
// outside the table do nothing.

#include <optional>
#include <string>
#include <vector>

#include "features/KPToolSettingsExtendedBase.h"

class KPColorToolSliderSettings : public KPToolSettingsExtendedBase {
 public:
  struct Section {
    const char* name;
    const char* key;
    float scale = 100;
    float bias = 0;
    bool snapsAtHalf = false;
  };

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;

 protected:
  explicit KPColorToolSliderSettings(std::vector<Section> sections) : sections_(std::move(sections)) {}
  // The current section's entry; nothing outside the table.
  const Section* currentSection() const;
  // Writes finalChange and tells the host a final (changed) or passing
  // (changing) change, in that order.
  void tellHost(bool final);

 private:
  std::vector<Section> sections_;
};
