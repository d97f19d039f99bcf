/*
 * Paints the button that opens the picker and passes open requests to the holder, which refuses a
 * second picker.
 */
#include "uikit/KPColorPickerClient.h"

#include "platform/ui/Button.h"

using plat::graphics::Color;

// A background of (0.2, 0.5, 1) gets the title colour (0.8, 0.5, 0).
void KPColorPickerClient::showColorOnButton(plat::ui::Button& button, const Color& color) {
  button.setBackgroundColor(color.withAlpha(1));
  button.setTitleColorForState(Color{1 - color.red, 1 - color.green, 1 - color.blue, 1},
                               plat::ui::ControlStateNormal);
}

void KPColorPickerClient::openColorPicker(const std::shared_ptr<KPColorPickerDelegate>& self, int above,
                                          const oZRGBAColor& start) {
  mColorPicker.open(self, above, start);
}
