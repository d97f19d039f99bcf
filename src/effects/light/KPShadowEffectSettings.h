#pragma once

// Base of the long and radial shadows' panels: the "Gradient" entry (always
// entry 0) shows a gradient picker that edits the store's ramp object in
// place; every edit asks the host to publish again, and applying the entry
// stores a copy of the picker's gradient with finalChange YES. The other
// entries are the subclasses'.

#include <memory>

#include "features/KPToolSettings.h"
#include "uikit/KPColorPickerOptions.h"
#include "uikit/KPGradientPickerView.h"

class KPShadowEffectSettings : public KPToolSettings, public KPGradientPickerViewDelegate {
 public:
  static constexpr int64_t kGradientEntry = 0;
  // Hue, saturation, intensity, palette, alpha and dropper.
  static constexpr uint64_t kPickerOptions = KPColorPickerOptions::colorBits | KPColorPickerOptions::palette |
                                             KPColorPickerOptions::alpha | KPColorPickerOptions::dropper;

  void updateSettings() override;

  void gradientWillChange(KPGradientPickerView&) override {}
  void gradientChanging(KPGradientPickerView& view) override;
  void gradientDidChange(KPGradientPickerView& view) override;
  void gradientChangeCancelled(KPGradientPickerView& view) override;

  const std::shared_ptr<KPGradientPickerView>& gradientView() const { return gradientView_; }

 protected:
  KPShadowEffectSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

  // The store's ramp of the effect, and its setter.
  virtual std::shared_ptr<KPGradient> storeGradient() const = 0;
  virtual void setStoreGradient(std::shared_ptr<KPGradient> gradient) = 0;
  // Everything but the gradient entry.
  virtual void updateOtherSettings() = 0;
  // Shows the picker with the store's gradient (edited in place) or hides it.
  void showGradient(bool shown);

 private:
  void gradientEdited(bool final);

  std::shared_ptr<KPGradientPickerView> gradientView_;
};
