#pragma once

// Base of the stylise panels whose sections each pair a slider value with a
// colour button: the slider as in KPColorToolSliderSettings, and the button
// (white border at 0.3, corner radius 3) showing the section's store colour
// at alpha 1 with the complementary title colour. Tapping it opens one
// colour picker above the panel (none while one is open) starting at that
// colour; each picked colour is stored opaque as the section's colour and
// passed on with finalChange NO while it changes and YES when it is chosen.

#include <memory>
#include <vector>

#include "colortools/KPColorToolSliderSettings.h"
#include "platform/graphics/Color.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/KPColorPickerHolder.h"

namespace plat::ui {
class Button;
}

class KPColorSliderSettings : public KPColorToolSliderSettings, public KPColorPickerDelegate {
 public:
  void updateSlider() override;
  void color();
  void colorPickerColorChanging(const oZRGBAColor& color) override;
  void colorPickerColorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override;

  std::shared_ptr<plat::ui::Button> colorButton() const { return colorButton_.lock(); }
  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker.picker(); }
  // The current section's colour in the store.
  plat::graphics::Color sectionColor() const;

 protected:
  // The colour store key of each section, in section order.
  KPColorSliderSettings(std::vector<Section> sections, std::vector<const char*> colorKeys);
  void loadView() override;
  void viewDidLoad() override;

 private:
  const char* colorKey() const;
  void takeColor(const oZRGBAColor& color, bool final);
  void showButtonColor(const plat::graphics::Color& color);

  std::vector<const char*> colorKeys_;
  std::weak_ptr<plat::ui::Button> colorButton_;
  KPColorPickerHolder mColorPicker;
};
