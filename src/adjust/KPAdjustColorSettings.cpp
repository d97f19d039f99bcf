/*
 * Carries a colour between the adjustment, a round button and the colour picker. A tap on the
 * button calls color(), which opens the picker at the adjustment's colour with this panel as its
 * delegate. The picker's reports come back through takeColor, which updates the adjustment and the
 * button before the host hears of it. Without a KPLayerAdjustColor the picker does not open and
 * reports are dropped.
 */
#include "adjust/KPAdjustColorSettings.h"

#include "adjust/KPLayerAdjustColor.h"
#include "features/KPToolSettingsDelegate.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;

namespace {
constexpr double kButtonSide = 36;
}  // namespace

std::optional<std::vector<std::string>> KPAdjustColorSettings::getSettingNames() {
  return std::vector<std::string>{L("Solid Color")};
}

void KPAdjustColorSettings::loadView() {
  KPToolSettings::loadView();
  const plat::Rect slider = sliderView()->frame();
  // The button is centred on the slider's height: a slider at y 10 and 40 high puts it at 10 + (40
  // - 36) / 2 = 12.
  auto button = ui::View::make<ui::Button>(
      ui::ButtonType::Custom,
      plat::Rect{(slider.origin.x + slider.size.width) / 2 - kButtonSide / 2,
                 slider.origin.y + (slider.size.height - kButtonSide) / 2, kButtonSide, kButtonSide});
  button->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
  // Half the side as radius makes the square button a circle.
  button->setCornerRadius(kButtonSide / 2);
  button->setBorderWidth(2);
  button->setBorderColor(plat::graphics::Color::white());
  button->setAccessibilityIdentifier("colorButton");
  view()->addSubview(button);
  // The member is a weak pointer and the view holds the button, so colorButton() returns null once
  // the button is gone.
  colorButton_ = button;
}

void KPAdjustColorSettings::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  sliderView()->setAlpha(0);
  if (const auto* kind = dynamic_cast<const KPLayerAdjustColor*>(adjust().get()))
    showButtonColor(kind->red, kind->green, kind->blue);
  // The button keeps this action and the panel's view keeps the button, so a strong pointer in the
  // closure would keep the panel alive through its own view.
  std::weak_ptr<KPAdjustColorSettings> weakSelf =
      std::static_pointer_cast<KPAdjustColorSettings>(shared_from_this());
  colorButton()->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->color();
      },
      ui::ControlEventTouchUpInside);
}

void KPAdjustColorSettings::showButtonColor(double red, double green, double blue) {
  if (const auto button = colorButton())
    button->setBackgroundColor(plat::graphics::Color{red, green, blue, 1});
}

void KPAdjustColorSettings::color() {
  const auto* kind = dynamic_cast<const KPLayerAdjustColor*>(adjust().get());
  if (!kind) return;
  // Channels go from 0..1 to whole bytes with the fraction cut off, so 0.5 starts the picker at
  // 127.
  const oZRGBAColor start{
      {uint8_t(kind->red * 255), uint8_t(kind->green * 255), uint8_t(kind->blue * 255), 255}};
  mColorPicker.open(std::shared_ptr<KPColorPickerDelegate>(
                        std::static_pointer_cast<KPAdjustColorSettings>(shared_from_this()),
                        static_cast<KPColorPickerDelegate*>(this)),
                    int(view()->frame().size.height), start);
}

bool KPAdjustColorSettings::takeColor(const oZRGBAColor& color) {
  auto* kind = dynamic_cast<KPLayerAdjustColor*>(adjust().get());
  if (!kind) return false;
  // Bytes come back as fractions of 255, so 51 is stored as 0.2.
  kind->red = color.color[0] / 255.0;
  kind->green = color.color[1] / 255.0;
  kind->blue = color.color[2] / 255.0;
  showButtonColor(kind->red, kind->green, kind->blue);
  return true;
}

void KPAdjustColorSettings::colorPickerColorChanging(const oZRGBAColor& color) {
  if (!takeColor(color)) return;
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}

void KPAdjustColorSettings::colorPickerColorChanged(const oZRGBAColor& color) {
  if (!takeColor(color)) return;
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}

void KPAdjustColorSettings::colorPickerClosed() {
  mColorPicker.close(kPickerFade);
}
