#include "colortools/KPColorizeSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;
using plat::graphics::Color;

namespace {
constexpr double kButtonWidth = 64;
constexpr double kButtonHeight = 30;
constexpr double kGap = 10;
}  // namespace

KPColorizeSettings::KPColorizeSettings()
    : KPColorToolSliderSettings(std::vector<Section>{{"Opacity / Color", "colorizeAmount"}}) {}

void KPColorizeSettings::loadView() {
  KPColorToolSliderSettings::loadView();
  const auto slider = sliderView();
  plat::Rect row = slider->frame();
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

void KPColorizeSettings::viewDidLoad() {
  KPColorToolSliderSettings::viewDidLoad();
  showButtonColor(oZAppData::getAppData()->featureSettings()->colorizeColor());
  const std::weak_ptr<KPColorizeSettings> weakSelf =
      std::static_pointer_cast<KPColorizeSettings>(shared_from_this());
  colorButton()->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto self = weakSelf.lock()) self->color();
      },
      ui::ControlEventTouchUpInside);
}

void KPColorizeSettings::showButtonColor(const Color& color) {
  const auto button = colorButton();
  if (!button) return;
  button->setBackgroundColor(color.withAlpha(1));
  button->setTitleColorForState(Color{1 - color.red, 1 - color.green, 1 - color.blue, 1},
                                ui::ControlStateNormal);
}

void KPColorizeSettings::color() {
  const Color stored = oZAppData::getAppData()->featureSettings()->colorizeColor();
  const oZRGBAColor start{
      {uint8_t(stored.red * 255), uint8_t(stored.green * 255), uint8_t(stored.blue * 255), 255}};
  mColorPicker.open(
      std::shared_ptr<KPColorPickerDelegate>(std::static_pointer_cast<KPColorizeSettings>(shared_from_this()),
                                             static_cast<KPColorPickerDelegate*>(this)),
      int(view()->frame().size.height), start);
}

void KPColorizeSettings::takeColor(const oZRGBAColor& picked, bool final) {
  const Color color{picked.color[0] / 255.0, picked.color[1] / 255.0, picked.color[2] / 255.0, 1};
  showButtonColor(color);
  oZAppData::getAppData()->featureSettings()->setColorizeColor(color);
  tellHost(final);
}

void KPColorizeSettings::colorPickerColorChanging(const oZRGBAColor& color) {
  takeColor(color, false);
}

void KPColorizeSettings::colorPickerColorChanged(const oZRGBAColor& color) {
  takeColor(color, true);
}

void KPColorizeSettings::colorPickerClosed() {
  mColorPicker.close(kPickerFade);
}
