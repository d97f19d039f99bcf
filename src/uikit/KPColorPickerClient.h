#pragma once

// A colour picker's delegate that owns the one picker it opens
// (KPColorPickerHolder): a colour that moves under the finger reaches
// takePickedColor as a passing change, a settled one as a final change, and
// the picker fades out over kPickerFade seconds when it asks to close.

#include <memory>

#include "core/oZColorFunctions.h"
#include "platform/graphics/Color.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/KPColorPickerHolder.h"

namespace plat::ui {
class Button;
}

class KPColorPickerClient : public KPColorPickerDelegate {
 public:
  static constexpr double kPickerFade = 0.2;

  // The button that opens the picker, in `color` (opaque) with its title in
  // the inverse colour, so that it reads on any background.
  static void showColorOnButton(plat::ui::Button& button, const plat::graphics::Color& color);

  void colorPickerColorChanging(const oZRGBAColor& color) override { takePickedColor(color, false); }
  void colorPickerColorChanged(const oZRGBAColor& color) override { takePickedColor(color, true); }
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override { mColorPicker.close(kPickerFade); }

  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker.picker(); }

 protected:
  // A picked colour; `final` once the finger has settled.
  virtual void takePickedColor(const oZRGBAColor& color, bool final) = 0;
  // Opens the picker `above` points above the bottom at `start`, reporting
  // to `self` (this client, kept alive by its owner); nothing while one is
  // open.
  void openColorPicker(const std::shared_ptr<KPColorPickerDelegate>& self, int above,
                       const oZRGBAColor& start);
  // Fades the open picker out over `duration` seconds.
  void closeColorPicker(double duration) { mColorPicker.close(duration); }

 private:
  KPColorPickerHolder mColorPicker;
};
