#pragma once

// A settings panel that owns a floating extended panel (KPToolExtendedSettings)
// above itself. Subclasses make it in createSettings; the host's
// showExtendedSettingsIfRequired places it over the bottom bars and shows it
// when it wants to be shown at start. Apply and cancel wait while it animates.
// Without an extended panel it behaves as a plain KPToolSettings.

#include <memory>

#include "features/KPToolSettings.h"

class KPToolExtendedSettings;

class KPToolSettingsExtendedBase : public KPToolSettings {
 public:
  std::shared_ptr<KPToolExtendedSettings> getSettings() const { return mExtendedSettings; }
  virtual std::shared_ptr<KPToolExtendedSettings> createSettings() { return nullptr; }
  void showExtendedSettingsIfRequired() override;
  void settingsMightSlideDown() override;
  bool extendedSettingsShowing() const;
  void finishSettings() override;
  bool canClose() override;
  void settingWillHideWithApply(bool apply) override;
  void settingDidHide() override {}
  void showHideSettings();
  void showIfSettings();
  void hideExtendedSettings();
  void resetSettings();
  void syncExtendesControls();
  virtual void doReset() {}

 protected:
  KPToolSettingsExtendedBase() = default;

  std::shared_ptr<KPToolExtendedSettings> mExtendedSettings;
};
