#pragma once

// A slider panel (KPColorToolSliderSettings) with a colour button beside the
// slider: the button (white border at 0.3, corner radius 3) shows the
// subclass's stored colour at alpha 1 with the complementary title colour,
// so that it reads on any background. Tapping it opens one colour picker
// above the panel (none while one is open) starting at that colour; each
// picked colour is stored opaque by the subclass and passed on with
// finalChange NO while it changes and YES when it is chosen.

#include <memory>
#include <vector>

#include "colortools/KPColorToolSliderSettings.h"
#include "platform/graphics/Color.h"
#include "uikit/KPColorPickerClient.h"

namespace plat::ui {
class Button;
}

class KPColorButtonSliderSettings : public KPColorToolSliderSettings, public KPColorPickerClient {
 public:
  // The colour button's action; nothing while a picker is open.
  void color();

  std::shared_ptr<plat::ui::Button> colorButton() const { return colorButton_.lock(); }

 protected:
  explicit KPColorButtonSliderSettings(std::vector<Section> sections);
  void loadView() override;
  void viewDidLoad() override;

  // The colour the button shows and the picker starts at.
  virtual plat::graphics::Color storedColor() const = 0;
  // Stores a picked colour; false (nothing changed) where there is no place
  // for it.
  virtual bool storeColor(const plat::graphics::Color& color) = 0;
  void showButtonColor(const plat::graphics::Color& color);
  void takePickedColor(const oZRGBAColor& color, bool final) override;

 private:
  std::weak_ptr<plat::ui::Button> colorButton_;
};
