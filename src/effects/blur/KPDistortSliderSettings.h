#pragma once

// Base of the distortions' panels: a table of sections, each putting one
// store value on the panel's slider (0..1, shown scale x (v + bias)) through
// a line: value = v x factor + offset. updateSlider sets the slider's range
// and the value mapped back; updateSettings writes the mapped slider value.
// Sections outside the table, or without a key, leave the slider alone.

#include <optional>
#include <string>
#include <vector>

#include "features/KPToolSettings.h"

class KPDistortSliderSettings : public KPToolSettings {
 public:
  struct Section {
    const char* name;
    const char* key;
    float factor = 1;
    float offset = 0;
    float scale = 100;
    float bias = 0;
  };

  std::optional<std::vector<std::string>> getSettingNames() override;
  void updateSlider() override;
  void updateSettings() override;

 protected:
  explicit KPDistortSliderSettings(std::vector<Section> sections) : sections_(std::move(sections)) {}
  const Section* currentSection() const;

 private:
  std::vector<Section> sections_;
};
