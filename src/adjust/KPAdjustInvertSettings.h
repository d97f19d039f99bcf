#pragma once

// The bar of the Invert adjustment (kind 11): the category "Invert
// Channel" and four check buttons "Red", "Green", "Blue" and "All", each
// tap written at once. "All" opens checked when any channel is inverted;
// after a channel tap it is checked exactly when all three are, and a tap
// on it sets all three to its state. No raised panel, no reset.

#include <array>
#include <memory>

#include "features/KPToolSettings.h"

class oZCheckButtonView;

class KPAdjustInvertSettings : public KPToolSettings {
 public:
  std::optional<std::vector<std::string>> getSettingNames() override;
  // The actions of the channel buttons and of "All".
  void invertColors();
  void invertAll();

  // Red, green, blue.
  const std::shared_ptr<oZCheckButtonView>& channelButton(size_t k) const { return channelButtons_[k]; }
  const std::shared_ptr<oZCheckButtonView>& invertAllCheckButton() const { return allButton_; }

 protected:
  KPAdjustInvertSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void writeChannels();

  std::array<std::shared_ptr<oZCheckButtonView>, 3> channelButtons_;
  std::shared_ptr<oZCheckButtonView> allButton_;
};
