#include "effects/stylise/KPColorSliderSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;
using plat::graphics::Color;

namespace {
constexpr double kButtonWidth = 64;
constexpr double kButtonHeight = 30;
constexpr double kGap = 10;
constexpr double kPickerFade = 0.2;
}  // namespace

KPColorSliderSettings::KPColorSliderSettings(std::vector<Section> sections,
                                             std::vector<const char*> colorKeys)
    : KPColorToolSliderSettings(std::move(sections)), colorKeys_(std::move(colorKeys)) {}

void KPColorSliderSettings::loadView() {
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

void KPColorSliderSettings::viewDidLoad() {
  KPColorToolSliderSettings::viewDidLoad();
  showButtonColor(sectionColor());
  const std::weak_ptr<KPColorSliderSettings> weakSelf =
      std::static_pointer_cast<KPColorSliderSettings>(shared_from_this());
  colorButton()->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto self = weakSelf.lock()) self->color();
      },
      ui::ControlEventTouchUpInside);
}

const char* KPColorSliderSettings::colorKey() const {
  if (mCurrentCatagory < 0 || size_t(mCurrentCatagory) >= colorKeys_.size()) return nullptr;
  return colorKeys_[size_t(mCurrentCatagory)];
}

Color KPColorSliderSettings::sectionColor() const {
  const char* key = colorKey();
  const auto value = key ? oZAppData::getAppData()->featureSettings()->valueForKey(key) : std::nullopt;
  const auto* parts = value ? value->getArray() : nullptr;
  if (!parts || parts->size() != 4) {
    plat::logError("Colour panel: section {} has no colour in the store", mCurrentCatagory);
    return {};
  }
  return {(*parts)[0].asDouble(), (*parts)[1].asDouble(), (*parts)[2].asDouble(), (*parts)[3].asDouble()};
}

void KPColorSliderSettings::updateSlider() {
  KPColorToolSliderSettings::updateSlider();
  showButtonColor(sectionColor());
}

void KPColorSliderSettings::showButtonColor(const Color& color) {
  const auto button = colorButton();
  if (!button) return;
  button->setBackgroundColor(color.withAlpha(1));
  button->setTitleColorForState(Color{1 - color.red, 1 - color.green, 1 - color.blue, 1},
                                ui::ControlStateNormal);
}

void KPColorSliderSettings::color() {
  const Color stored = sectionColor();
  const oZRGBAColor start{
      {uint8_t(stored.red * 255), uint8_t(stored.green * 255), uint8_t(stored.blue * 255), 255}};
  mColorPicker.open(std::shared_ptr<KPColorPickerDelegate>(
                        std::static_pointer_cast<KPColorSliderSettings>(shared_from_this()),
                        static_cast<KPColorPickerDelegate*>(this)),
                    int(view()->frame().size.height), start);
}

void KPColorSliderSettings::takeColor(const oZRGBAColor& picked, bool final) {
  const char* key = colorKey();
  if (!key) return;
  const Color color{picked.color[0] / 255.0, picked.color[1] / 255.0, picked.color[2] / 255.0, 1};
  showButtonColor(color);
  oZAppData::getAppData()->featureSettings()->setValueForKey(
      plat::Value(plat::Value::Array{plat::Value(color.red), plat::Value(color.green),
                                     plat::Value(color.blue), plat::Value(color.alpha)}),
      key);
  tellHost(final);
}

void KPColorSliderSettings::colorPickerColorChanging(const oZRGBAColor& color) {
  takeColor(color, false);
}

void KPColorSliderSettings::colorPickerColorChanged(const oZRGBAColor& color) {
  takeColor(color, true);
}

void KPColorSliderSettings::colorPickerClosed() {
  mColorPicker.close(kPickerFade);
}
