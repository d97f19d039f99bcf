#pragma once

// The panel of the Color adjustment (kind 15): one category, "Solid
// Color", and a button in the current colour that opens the colour picker
// above the panel. Every colour the picker reports goes straight into the
// adjustment (red, green and blue; the picker's alpha is dropped); a moving
// finger is reported to the host as changing, a settled colour as changed.
// The panel's slider is never shown and the store's finalChange is left
// alone. At most one picker is open; a touch outside it closes it.

#include <memory>

#include "features/KPToolSettings.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/KPColorPickerHolder.h"

namespace plat::ui {
class Button;
}

class KPAdjustColorSettings : public KPToolSettings, public KPColorPickerDelegate {
 public:
  static constexpr double kPickerFade = 0.2;

  std::optional<std::vector<std::string>> getSettingNames() override;
  // The button's action.
  void color();

  void colorPickerColorChanging(const oZRGBAColor& color) override;
  void colorPickerColorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override;

  std::shared_ptr<plat::ui::Button> colorButton() const { return colorButton_.lock(); }
  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker.picker(); }

 protected:
  KPAdjustColorSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  // Writes the colour into the adjustment and the button; false without a
  // Color adjustment.
  bool takeColor(const oZRGBAColor& color);
  void showButtonColor(double red, double green, double blue);

  std::weak_ptr<plat::ui::Button> colorButton_;
  KPColorPickerHolder mColorPicker;
};
