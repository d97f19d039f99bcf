#pragma once

// Channel mixer's panel: one section, "Channel Mixer", whose only control is
// the "Greyscale" check box (the panel's slider is hidden); the weights are
// set in the raised KPChannelMixerExtension. Toggling the box and resetting
// are final changes.

#include <memory>

#include "colortools/KPColorToolSliderSettings.h"

class oZCheckButtonView;

class KPChannelMixerSettings : public KPColorToolSliderSettings {
 public:
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;
  void updateSlider() override;
  void updateSettings() override;
  void doReset() override;
  // The check box's action.
  void greyScale();
  const std::shared_ptr<oZCheckButtonView>& greyCheckbutton() const { return greyCheckbutton_; }

 protected:
  KPChannelMixerSettings() : KPColorToolSliderSettings(std::vector<Section>{{"Channel Mixer", nullptr}}) {}
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<oZCheckButtonView> greyCheckbutton_;
};
