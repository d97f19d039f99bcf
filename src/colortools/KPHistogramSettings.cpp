/*
 * Swaps the panel's slider for a channel chooser and keeps the chooser, the feature store's
 * current channel and the extended settings in step.
 */
#include "colortools/KPHistogramSettings.h"

#include "adjust/KPAdjustChannelBar.h"
#include "colortools/KPHistogramExtension.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

std::shared_ptr<KPToolExtendedSettings> KPHistogramSettings::createSettings() {
  return plat::ui::ViewController::make<KPHistogramExtension>();
}

void KPHistogramSettings::viewDidLoad() {
  KPColorToolSliderSettings::viewDidLoad();
  const auto slider = sliderView();
  channelSegment_ =
      plat::ui::View::make<oZSegmentedControl>(KPAdjustChannelBar::dotImages(), slider->frame(), false);
  channelSegment_->setAutoresizingMask(slider->autoresizingMask());
  auto self = std::static_pointer_cast<KPHistogramSettings>(shared_from_this());
  // The pointer shares ownership with this controller but points at its delegate base, so no
  // second owner is created.
  channelSegment_->setDelegate(
      std::shared_ptr<oZSegmentedControlDelegate>(self, static_cast<oZSegmentedControlDelegate*>(this)));
  channelSegment_->setAlpha(1);
  // The slider is only made transparent; its frame and resizing mask have placed the chooser.
  slider->setAlpha(0);
  view()->addSubview(channelSegment_);
}

void KPHistogramSettings::doReset() {
  const auto store = oZAppData::getAppData()->featureSettings();
  store->resetHistogram();
  // The store is reset first, so this reads the default channel. The chooser is null until the
  // view has loaded.
  if (channelSegment_) channelSegment_->setSelectedSegmentIndex(uint32_t(store->histogramCurrentChannel()));
  tellHost(true);
}

void KPHistogramSettings::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  showIfSettings();
  oZAppData::getAppData()->featureSettings()->setHistogramCurrentChannel(index);
  syncExtendesControls();
}
