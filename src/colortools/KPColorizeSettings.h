#pragma once

// Colorize's panel: one section, "Opacity / Color", whose slider sets the
// amount (0..100), and a colour button beside the slider that opens the
// colour picker above the panel. A moving finger in the picker is a passing
// change, a settled colour a final one; the button shows the store's colour
// with its title in the inverse colour, so it reads on any background.

#include <memory>

#include "colortools/KPColorToolSliderSettings.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/KPColorPickerHolder.h"

namespace plat::ui {
class Button;
}

class KPColorizeSettings : public KPColorToolSliderSettings, public KPColorPickerDelegate {
 public:
  static constexpr double kPickerFade = 0.2;

  bool isSliderContinousForSection(int64_t) override { return true; }
  bool showWaitCursorForSection(int64_t) override { return false; }
  // The colour button's action; nothing while a picker is open.
  void color();

  void colorPickerColorChanging(const oZRGBAColor& color) override;
  void colorPickerColorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override;

  std::shared_ptr<plat::ui::Button> colorButton() const { return colorButton_.lock(); }
  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker.picker(); }

 protected:
  KPColorizeSettings();
  void loadView() override;
  void viewDidLoad() override;

 private:
  void takeColor(const oZRGBAColor& color, bool final);
  void showButtonColor(const plat::graphics::Color& color);

  std::weak_ptr<plat::ui::Button> colorButton_;
  KPColorPickerHolder mColorPicker;
};
