/*
 * Puts a colour button beside the slider and runs a colour's round trip. The subclass's stored
 * colour paints the button and starts the picker; a picked colour goes to storeColor, and once
 * that accepts it the button is repainted and the host told. loadView must come before
 * viewDidLoad, which attaches the action to the button made there.
 */
#include "colortools/KPColorButtonSliderSettings.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;
using plat::graphics::Color;

KPColorButtonSliderSettings::KPColorButtonSliderSettings(std::vector<Section> sections)
    : KPColorToolSliderSettings(std::move(sections)) {}

void KPColorButtonSliderSettings::loadView() {
  KPColorToolSliderSettings::loadView();
  // The button takes its width and a gap from the slider's right.
  constexpr double kButtonWidth = 64;
  constexpr double kButtonHeight = 30;
  constexpr double kGap = 10;
  const auto slider = sliderView();
  plat::Rect row = slider->frame();
  // The slider gives up 74 points. The button starts 5 points past the new right edge and is 64
  // wide, so 5 points remain on its far side.
  row.size.width -= kButtonWidth + kGap;
  slider->setFrame(row);
  auto button = ui::View::make<ui::Button>(
      ui::ButtonType::Custom,
      plat::Rect{row.origin.x + row.size.width + kGap / 2,
                 row.origin.y + (row.size.height - kButtonHeight) / 2, kButtonWidth, kButtonHeight});
  button->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  button->setBorderColor(Color::white(0.3));
  button->setBorderWidth(1);
  button->setCornerRadius(3);
  button->setClipsToBounds(true);
  button->setTitleForState(L("Color"), ui::ControlStateNormal);
  button->setAccessibilityIdentifier("colorButton");
  view()->addSubview(button);
  colorButton_ = button;
}

void KPColorButtonSliderSettings::viewDidLoad() {
  KPColorToolSliderSettings::viewDidLoad();
  showButtonColor(storedColor());
  // The action is kept by the button, so it holds the panel weakly; a strong pointer would tie
  // panel and button into a cycle.
  const std::weak_ptr<KPColorButtonSliderSettings> weakSelf =
      std::static_pointer_cast<KPColorButtonSliderSettings>(shared_from_this());
  colorButton()->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto self = weakSelf.lock()) self->color();
      },
      ui::ControlEventTouchUpInside);
}

void KPColorButtonSliderSettings::showButtonColor(const Color& color) {
  if (const auto button = colorButton()) showColorOnButton(*button, color);
}

void KPColorButtonSliderSettings::color() {
  const Color stored = storedColor();
  // The casts truncate: a channel of 0.5 gives 127.5 and is passed as 127.
  const oZRGBAColor start{
      {uint8_t(stored.red * 255), uint8_t(stored.green * 255), uint8_t(stored.blue * 255), 255}};
  // This aliasing pointer addresses the delegate base but shares ownership with the panel.
  openColorPicker(std::shared_ptr<KPColorPickerDelegate>(
                      std::static_pointer_cast<KPColorButtonSliderSettings>(shared_from_this()),
                      static_cast<KPColorPickerDelegate*>(this)),
                  int(view()->frame().size.height), start);
}

void KPColorButtonSliderSettings::takePickedColor(const oZRGBAColor& picked, bool final) {
  const Color color{picked.color[0] / 255.0, picked.color[1] / 255.0, picked.color[2] / 255.0, 1};
  // A refused colour leaves the button as it was and sends the host nothing.
  if (!storeColor(color)) return;
  showButtonColor(color);
  tellHost(final);
}
