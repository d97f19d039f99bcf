/*
 * Lays out three label and slider rows and ties them to the shadow values in the feature settings
 * store. loadView builds the rows, then viewDidLoad sets up the sliders and fills them from the
 * store through syncSliders. From then on the slider callbacks carry data the other way:
 * updateParams writes all three values and the host is told afterwards. The isShapeSettings_ flag
 * picks the key set for both directions, and changing it does not refresh the sliders.
 */
#include "text/KPTextExtension.h"

#include "core/oZAppData.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "uikit/oZSlider.h"

using plat::Rect;
namespace ui = plat::ui;

namespace {

constexpr double kWidth = 375;
// Three rows start at 14, 58 and 102; the last is 40 high and ends at 142, inside the panel's 160.
constexpr double kRowHeight = 44;
constexpr double kTop = 14;
constexpr std::array<const char*, 3> kNames{"Offset X", "Offset Y", "Blur amount"};

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

void KPTextExtension::loadView() {
  auto root = ui::View::make<ui::View>(Rect{0, 0, kWidth, kHeight});
  for (size_t k = 0; k < 3; ++k) {
    const double y = kTop + kRowHeight * double(k);
    labels_[k] = ui::View::make<ui::Label>(Rect{15, y, 90, 40});
    labels_[k]->setTextColor(plat::graphics::Color::white(0.85));
    labels_[k]->setFont(plat::graphics::Font::systemFont(14));
    // Starts at 105 and is 255 wide, so it ends at 360 and leaves a margin of 15, equal to the
    // label's on the left.
    sliders_[k] = ui::View::make<oZSlider>(Rect{105, y, 255, 40});
    sliders_[k]->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(labels_[k]);
    root->addSubview(sliders_[k]);
  }
  setView(root);
}

void KPTextExtension::viewDidLoad() {
  KPToolExtendedSettings::viewDidLoad();
  auto self = std::static_pointer_cast<KPTextExtension>(shared_from_this());
  for (size_t k = 0; k < 3; ++k) {
    // The aliasing constructor shares ownership with self but points at the oZSliderDelegate base,
    // so no second control block is made for this object.
    sliders_[k]->setDelegate(std::shared_ptr<oZSliderDelegate>(self, static_cast<oZSliderDelegate*>(this)));
    // Shown number is (value - 0.5) * 200: a stored 0.75 shows 50 and 0.25 shows -50.
    sliders_[k]->setMinValueMaxScaleBias(0, 1, 200, -0.5f);
    sliders_[k]->setHideFractions(true);
    labels_[k]->setText(L(kNames[k]));
  }
  syncSliders();
}

void KPTextExtension::syncSliders() {
  // The sliders are null until loadView has run. Skipping here is harmless, since viewDidLoad
  // syncs again.
  if (!isViewLoaded()) return;
  const auto values = store();
  const std::array<double, 3> stored =
      isShapeSettings_
          ? std::array<double, 3>{values->shapeShadowOffsetX(), values->shapeShadowOffsetY(),
                                  values->shapeShadowBlurAmount()}
          : std::array<double, 3>{values->textToolShadowOffsetX(), values->textToolShadowOffsetY(),
                                  values->textToolShadowBlurAmount()};
  for (size_t k = 0; k < 3; ++k) sliders_[k]->setValue(static_cast<float>(stored[k]));
}

// Needs a loaded view, because it reads the sliders without a check. All three values are written
// whichever slider moved.
void KPTextExtension::updateParams() {
  const auto values = store();
  const float x = sliders_[0]->value();
  const float y = sliders_[1]->value();
  const float blur = sliders_[2]->value();
  if (isShapeSettings_) {
    values->setShapeShadowOffsetX(x);
    values->setShapeShadowOffsetY(y);
    values->setShapeShadowBlurAmount(blur);
  } else {
    values->setTextToolShadowOffsetX(x);
    values->setTextToolShadowOffsetY(y);
    values->setTextToolShadowBlurAmount(blur);
  }
}

void KPTextExtension::sliderValueWillChange(oZSlider& slider) {
  // The callback gets a bare reference while hideAllBut takes the shared pointer, so the owner is
  // looked up by address.
  for (const auto& each : sliders_)
    if (each.get() == &slider) hideAllBut(each);
}

void KPTextExtension::sliderValueChanging(oZSlider&, float) {
  // The store is written before the host is told, so a host that reads it in the callback finds
  // the new values.
  updateParams();
  store()->setFinalChange(false);
  if (auto host = delegate()) host->toolSettingsParamsChanging();
}

void KPTextExtension::sliderValueChanged(oZSlider&, float) {
  unhide();
  store()->setFinalChange(true);
  if (auto host = delegate()) host->toolSettingsParamsChanged();
}
