/*
 * Keeps a four-dot chooser, the adjustment's channel number and the raised panel in step. The
 * subclass's channelOf gives a pointer into the adjustment, so a choice is written straight
 * through it, and a null pointer means there is no channel to write or show.
 */
#include "adjust/KPAdjustChannelBar.h"

#include "core/oZUtility.h"
#include "features/KPToolExtendedSettings.h"
#include "features/KPToolSettingsDelegate.h"
#include "gpu/KPLayerAdjust.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "uikit/oZSegmentedControl.h"

std::vector<oZSegmentedControl::Item> KPAdjustChannelBar::dotImages() {
  std::vector<oZSegmentedControl::Item> items;
  for (const char* name : {"dotWhite", "dotRed", "dotGreen", "dotBlue"}) {
    if (auto image = oZUtility::imageNamed(name)) {
      items.emplace_back(*image);
    } else {
      plat::logWarning("No resource image \"{}\"", name);
      // An empty item holds the place of a missing picture, so the later dots keep their index:
      // without dotRed, green is still 2.
      items.emplace_back(std::string());
    }
  }
  return items;
}

void KPAdjustChannelBar::viewDidLoad() {
  KPAdjustExtendedBar::viewDidLoad();
  channelSegment_ = plat::ui::View::make<oZSegmentedControl>(dotImages(), controlFrame(), false);
  channelSegment_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  auto self = std::static_pointer_cast<KPAdjustChannelBar>(shared_from_this());
  // The pointer shares ownership with the bar but points at its delegate base, so the bar must
  // itself be held by a shared_ptr.
  channelSegment_->setDelegate(
      std::shared_ptr<oZSegmentedControlDelegate>(self, static_cast<oZSegmentedControlDelegate*>(this)));
  channelSegment_->setAlpha(1);
  view()->addSubview(channelSegment_);
}

std::optional<std::vector<std::string>> KPAdjustChannelBar::getSettingNames() {
  return std::vector<std::string>{L("Channel")};
}

void KPAdjustChannelBar::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  showIfSettings();
  if (int64_t* channel = adjust() ? channelOf(*adjust()) : nullptr) *channel = index;
  // The channel is written before this call, so the panel shows the new one.
  if (mExtendedSettings) mExtendedSettings->syncSliders();
}

void KPAdjustChannelBar::doReset() {
  // Reset first: the chooser below is set from the channel that the reset leaves.
  if (adjust()) adjust()->resetParams();
  updateSlider();
  if (const int64_t* channel = adjust() ? channelOf(*adjust()) : nullptr)
    channelSegment_->setSelectedSegmentIndex(uint32_t(*channel));
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
