#pragma once

// The bar of the Mixer adjustment (kind 7): the category "Channel Mixer",
// a "Greyscale" check button that sets isGray at once, and the raised
// KPAdjustMixerExtension. A reset restores the identity weights and clears
// isGray, whichever output the raised panel shows.

#include <memory>

#include "adjust/KPAdjustExtendedBar.h"

class oZCheckButtonView;

class KPAdjustMixerSettings : public KPAdjustExtendedBar {
 public:
  std::optional<std::vector<std::string>> getSettingNames() override;
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;
  void updateSlider() override;
  void updateSettings() override;
  // The check button's action.
  void greyScale();

  const std::shared_ptr<oZCheckButtonView>& greyCheckbutton() const { return greyCheckbutton_; }

 protected:
  KPAdjustMixerSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<oZCheckButtonView> greyCheckbutton_;
};
