/*
 * Puts a gradient picker in the slider's place for the gradient entry and passes its edits on to
 * the store and the host. Drags are marked non-final; finished and cancelled edits are marked
 * final.
 */
#include "effects/light/KPShadowEffectSettings.h"

#include "core/oZAppData.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "uikit/oZSlider.h"

void KPShadowEffectSettings::loadView() {
  KPToolSettings::loadView();
  gradientView_ = plat::ui::View::make<KPGradientPickerView>(sliderView()->frame());
  gradientView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  view()->addSubview(gradientView_);
}

void KPShadowEffectSettings::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  sliderView()->setAlpha(0);
  gradientView_->setDelegate(std::shared_ptr<KPGradientPickerViewDelegate>(
      std::static_pointer_cast<KPShadowEffectSettings>(shared_from_this()),
      static_cast<KPGradientPickerViewDelegate*>(this)));
  gradientView_->setColorPickerOptions(kPickerOptions);
  updateSlider();
}

void KPShadowEffectSettings::showGradient(bool shown) {
  gradientView_->setAlpha(shown ? 1 : 0);
  if (!shown) return;
  // The picker gets the store's own object, so its edits show in the store without a setter call.
  gradientView_->setGradient(storeGradient());
  gradientView_->updateGradient();
}

void KPShadowEffectSettings::updateSettings() {
  if (mCurrentCatagory != kGradientEntry) {
    updateOtherSettings();
    return;
  }
  oZAppData::getAppData()->featureSettings()->setFinalChange(true);
  // Storing a copy separates the store's gradient from the one the picker holds.
  if (const auto& gradient = gradientView_->gradient()) setStoreGradient(gradient->copy());
}

void KPShadowEffectSettings::gradientEdited(bool final) {
  // Set before the host is told, so that whatever it publishes sees the right flag.
  oZAppData::getAppData()->featureSettings()->setFinalChange(final);
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}

void KPShadowEffectSettings::gradientChanging(KPGradientPickerView&) {
  gradientEdited(false);
}

void KPShadowEffectSettings::gradientDidChange(KPGradientPickerView&) {
  gradientEdited(true);
}

void KPShadowEffectSettings::gradientChangeCancelled(KPGradientPickerView&) {
  // Cancelling is final too, so the preview does not stay at drag quality.
  gradientEdited(true);
}
