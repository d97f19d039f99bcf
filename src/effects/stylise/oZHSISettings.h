#pragma once

// The Colors panel: hue turn (-180 to 180) and saturation (-100 to 100
// around 1) on sliders, and four check boxes that invert red, green, blue
// or all three. "All" is checked exactly when all three channels are.

#include <array>
#include <memory>

#include "effects/stylise/oZFilterSettings.h"

class oZCheckButtonView;

class oZHSISettings : public oZFilterSettings {
 public:
  plat::Size getSize() const override { return {320, 171}; }
  void updateSliders() override;
  // A channel box was toggled.
  void invertColors();
  // "All" was toggled: the channel boxes follow it.
  void invertAll();

  const std::array<std::shared_ptr<oZCheckButtonView>, 3>& channelButtons() const { return channelButtons_; }
  const std::shared_ptr<oZCheckButtonView>& invertAllCheckButton() const { return invertAllCheckButton_; }

 protected:
  oZHSISettings() = default;
  void viewDidLoad() override;

 private:
  void writeInversion();

  std::array<std::shared_ptr<oZCheckButtonView>, 3> channelButtons_;
  std::shared_ptr<oZCheckButtonView> invertAllCheckButton_;
};
