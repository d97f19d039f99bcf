/*
 * Loads both lists up front, stacks them at full size under the bottom bar, and switches between
 * them by alpha alone, so each keeps its scroll position. loadView makes the bar and an empty
 * holder for the selector; viewDidLoad puts the lists below that bar and then fills the holder.
 * The selector reports a choice to segmentControlSegmentSelected, which shows one list and hides
 * the other. In the classic edition viewDidLoad stops before the selector is made, so
 * viewTypeSelector_ stays null.
 */
#include "screens/KPTutorialViewController.h"

#include "core/oZAppData.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/VisualEffectView.h"
#include "screens/KPTutorialSamplesVC.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSegmentedControl.h"

namespace ui = plat::ui;
using plat::Rect;
using plat::ui::View;

namespace {

constexpr double kSelectorWidth = 240;
constexpr double kSelectorHeight = 32;

}  // namespace

void KPTutorialViewController::loadView() {
  const auto profile = plat::DeviceProfile::current();
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto root = View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = std::static_pointer_cast<KPTutorialViewController>(weakSelf.lock()))
      self->viewDidLayoutSubviews();
  });
  root->setFrame({0, 0, profile.screenWidth > 0 ? profile.screenWidth : 375,
                  profile.screenHeight > 0 ? profile.screenHeight : 667});
  root->setBackgroundColor(plat::graphics::Color{0.11, 0.11, 0.11, 1});
  const Rect bounds = root->bounds();
  bottomToolbar_ = View::make<ui::VisualEffectView>(
      ui::BlurEffectStyle::Dark, Rect{0, bounds.height() - kToolbarHeight, bounds.width(), kToolbarHeight});
  // Centered in the bar: on a screen 375 wide the holder starts at x 67.5 and y 6. The flexible
  // side margins keep it centered when the width changes.
  viewTypeSelectorContainer_ =
      View::make<View>(Rect{(bounds.width() - kSelectorWidth) / 2, (kToolbarHeight - kSelectorHeight) / 2,
                            kSelectorWidth, kSelectorHeight});
  viewTypeSelectorContainer_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                                                  ui::AutoresizingFlexibleRightMargin);
  bottomToolbar_->contentView()->addSubview(viewTypeSelectorContainer_);
  root->addSubview(bottomToolbar_);
  setView(root);
}

void KPTutorialViewController::viewDidLoad() {
  setTitle(L("Video Tutorials"));
  mBasicTutorialViewController = ViewController::make<KPTutorialSamplesVC>(0);
  mAdvancedTutorialViewController = ViewController::make<KPTutorialSamplesVC>(1);
  for (const auto& list : {mBasicTutorialViewController, mAdvancedTutorialViewController}) {
    // Asking for the view loads the list, which fills its tutorials and sizes its grid before it
    // is inserted.
    const auto listView = list->view();
    listView->setFrame(view()->bounds());
    listView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Placed relative to the bar so that the lists never cover it. This needs the bar to be in the
    // view already, so the classic edition removes it only after the loop.
    view()->insertSubviewBelowSubview(listView, bottomToolbar_);
  }
  mAdvancedTutorialViewController->view()->setAlpha(0);
  if (oZAppData::getAppData()->isClassicVersion()) {
    bottomToolbar_->removeFromSuperview();
    return;
  }
  viewTypeSelector_ =
      View::make<oZSegmentedControl>(std::vector<oZSegmentedControl::Item>{L("Basics"), L("Examples")},
                                     viewTypeSelectorContainer_->bounds(), false);
  viewTypeSelector_->setDelegate(std::static_pointer_cast<KPTutorialViewController>(shared_from_this()));
  viewTypeSelector_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  viewTypeSelectorContainer_->addSubview(viewTypeSelector_);
  viewTypeSelectorContainer_->setBackgroundColor(plat::graphics::Color::clear());
}

void KPTutorialViewController::viewDidAppear(bool) {
  oZAppCoverView::unfreezeUI();
}

void KPTutorialViewController::viewDidLayoutSubviews() {
  // Layout may come before loadView has made the bar. After the classic edition removes the bar
  // the pointer is still held, so setting its frame remains valid.
  if (!bottomToolbar_) return;
  const Rect bounds = view()->bounds();
  const double margin = KPDataUIInterface::getDataUIInterface()->bottomMargin();
  // The bar grows downwards by the margin while its controls stay in the upper 44. With a height
  // of 800 and a margin of 34 it starts at 722, is 78 high and ends at the lower edge.
  bottomToolbar_->setFrame(
      {0, bounds.height() - kToolbarHeight - margin, bounds.width(), margin + kToolbarHeight});
}

void KPTutorialViewController::adjustInsetForBarVisibile(bool visible) {
  // Loads the view first, because both list controllers are null until viewDidLoad has run.
  view();
  mBasicTutorialViewController->adjustInsetForBarVisibile(visible);
  mAdvancedTutorialViewController->adjustInsetForBarVisibile(visible);
}

void KPTutorialViewController::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  // Segment 0 is Basics, matching the order of the items given to the selector; another index
  // shows the Examples.
  const bool basics = index == 0;
  mBasicTutorialViewController->view()->setAlpha(basics ? 1 : 0);
  mAdvancedTutorialViewController->view()->setAlpha(basics ? 0 : 1);
}
