/*
 * Adds a two-way switch to the home tool's toolbar and passes the chosen index to the toolbar's
 * delegate as a custom command. The switch and the title share one place, so exactly one of them
 * is given full alpha when the view loads.
 */
#include "transform/KPCropToolbar.h"

#include "classic/pages/KPHomeToolToolbarDelegate.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "uikit/oZSegmentedControl.h"

namespace {
constexpr double kSegmentWidth = 220;
constexpr double kSegmentHeight = 28;
}  // namespace

void KPCropToolbar::viewDidLoad() {
  KPHomeToolToolbar::viewDidLoad();
  const plat::Rect bounds = view()->bounds();
  // Centred horizontally and 4 points above the bottom edge: in a bar of 400 by 64 the switch
  // starts at x 90, y 32.
  const plat::Rect place{(bounds.width() - kSegmentWidth) / 2, bounds.height() - kSegmentHeight - 4,
                         kSegmentWidth, kSegmentHeight};
  mCropImageTypeSegment = plat::ui::View::make<oZSegmentedControl>(
      std::vector<oZSegmentedControl::Item>{L("Crop Canvas"), L("Crop Layer")}, place, false);
  mCropImageTypeSegment->setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin |
                                             plat::ui::AutoresizingFlexibleRightMargin);
  mCropImageTypeSegment->setSelectedSegmentIndex(0);
  // This pointer shares ownership with the toolbar itself but points at its delegate base, so no
  // second owner is created.
  mCropImageTypeSegment->setDelegate(std::shared_ptr<oZSegmentedControlDelegate>(
      shared_from_this(), static_cast<oZSegmentedControlDelegate*>(this)));
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  // Having no current layer counts as offered; only an adjustment layer hides the switch.
  const bool offered = !(layer && layer->isAdjustment());
  mCropImageTypeSegment->setAlpha(offered ? 1 : 0);
  // The switch names the mode where the title would be.
  if (const auto title = shadowLabel()) title->setAlpha(offered ? 0 : 1);
  view()->addSubview(mCropImageTypeSegment);
}

void KPCropToolbar::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  if (const auto owner = delegate()) owner->homeToolToolbarCustomCommand(index);
}
