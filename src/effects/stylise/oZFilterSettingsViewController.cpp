/*
 * Hosts one filter panel at a time at the bottom of the top controller's view, and swaps it when
 * the category changes. The category lives in the app data; each change discards the old panel,
 * makes a new one and moves the container to the new height. Showing and hiding are animated, with
 * a flag that refuses a second request while one is running. During a drag the panel calls
 * hideAllBut and later unhide, which work from alphas saved in between.
 */
#include "effects/stylise/oZFilterSettingsViewController.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "effects/stylise/KPFilterBottomStrip.h"
#include "effects/stylise/KPFilterSettingsView.h"
#include "effects/stylise/oZBECSettings.h"
#include "effects/stylise/oZBlurSettings.h"
#include "effects/stylise/oZCurveSettings.h"
#include "effects/stylise/oZFxSettings.h"
#include "effects/stylise/oZHSISettings.h"
#include "effects/stylise/oZRGBSettings.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"

namespace ui = plat::ui;
using plat::AffineTransform;
using plat::Rect;
using plat::graphics::Color;

namespace {

constexpr double kPanelGap = 34;
constexpr double kSegmentInset = 8;
constexpr double kSegmentHeight = 29;
constexpr Color kMovingBackground{0, 0, 0, 0.3};
constexpr Color kRestoredBackground{0, 0, 0, 0.6};

// The index is the category number, so the order here fixes which panel a category opens. The
// casts give the lambdas one return type, as a table of plain function pointers needs.
std::shared_ptr<oZFilterSettings> (*const kPanels[oZFilterSettingsViewController::kCatagoryCount])() = {
    [] { return std::static_pointer_cast<oZFilterSettings>(ui::ViewController::make<oZBECSettings>()); },
    [] { return std::static_pointer_cast<oZFilterSettings>(ui::ViewController::make<oZRGBSettings>()); },
    [] { return std::static_pointer_cast<oZFilterSettings>(ui::ViewController::make<oZHSISettings>()); },
    [] { return std::static_pointer_cast<oZFilterSettings>(ui::ViewController::make<oZFxSettings>()); },
    [] { return std::static_pointer_cast<oZFilterSettings>(ui::ViewController::make<oZBlurSettings>()); },
    [] { return std::static_pointer_cast<oZFilterSettings>(ui::ViewController::make<oZCurveSettings>()); },
};

}  // namespace

// A category outside the table gives null, which updateFilterCatagoryUI takes as no panel to show.
std::shared_ptr<oZFilterSettings> oZFilterSettingsViewController::makePanel(int catagory) {
  if (catagory < 0 || catagory >= kCatagoryCount) return nullptr;
  return kPanels[catagory]();
}

plat::Size oZFilterSettingsViewController::getSize() const {
  return {double(oZCommon::getiPhoneWidth()), kHostHeight};
}

void oZFilterSettingsViewController::loadView() {
  const auto root = ui::View::make<KPFilterSettingsView>(Rect{0, 0, getSize().width, kHostHeight});
  filterSettingsView_ = root;
  setView(root);
  addFilterTypeSegment();
}

// The category segment of the host's layout. The Filter page chooses with
// its strip, so the segment stays hidden there and only follows the choice.
void oZFilterSettingsViewController::addFilterTypeSegment() {
  std::vector<std::string> titles;
  for (int catagory = 0; catagory < kCatagoryCount; ++catagory)
    titles.push_back(L(KPFilterBottomStrip::catagoryTitle(catagory)));
  const auto segment = ui::View::make<ui::SegmentedControl>(
      titles, Rect{kSegmentInset, kSegmentInset, getSize().width - 2 * kSegmentInset, kSegmentHeight});
  segment->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
  segment->setHidden(true);
  // The segment is owned by this controller's view, so its handler holds the controller weakly to
  // avoid a cycle.
  const std::weak_ptr<oZFilterSettingsViewController> weakSelf =
      std::static_pointer_cast<oZFilterSettingsViewController>(shared_from_this());
  segment->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control& control) {
        if (const auto self = weakSelf.lock())
          self->filterTypeChanged(static_cast<ui::SegmentedControl&>(control));
      },
      ui::ControlEventValueChanged);
  view()->addSubview(segment);
  filterTypeSegment_ = segment;
}

void oZFilterSettingsViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // No valid category is -1, so the first panel does not count as a repeat of an earlier one.
  mLastCatagory = -1;
  view()->setClipsToBounds(true);
  mContainerView = ui::View::make<ui::View>(Rect{0, 0, getSize().width, kHostHeight - kPanelGap});
  mContainerView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  std::static_pointer_cast<KPFilterSettingsView>(view())->setTouchableView(mContainerView);
  view()->addSubview(mContainerView);
  // The segment was added in loadView, and sending the container to the back keeps it above the
  // panel.
  view()->sendSubviewToBack(mContainerView);
  // Starts without an effect; showSettings animates the dark blur in and hideSettings animates it
  // out.
  mBlurView = ui::View::make<ui::VisualEffectView>(std::nullopt, mContainerView->bounds());
  mBlurView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mBlurView->setAlpha(1);
  mContainerView->addSubview(mBlurView);
  view()->setBackgroundColor(Color::clear());
  if (const auto segment = filterTypeSegment())
    segment->setSelectedSegmentIndex(oZAppData::getAppData()->currentFilterCatagory());
  // Placement comes first because the panel's position is worked out from this view's height.
  placeInHost();
  updateFilterCatagoryUI();
}

// Centres the view and ends it above the bars: in bounds 667 high with bars of 49 and 60, it is
// 667 - 109 = 558 high. Without a top controller the frame stays as it is, and without the bars
// interface the full height is used.
void oZFilterSettingsViewController::placeInHost() {
  const auto top = oZUtility::topMostController();
  const auto bars = KPDataUIInterface::getDataUIInterface();
  if (!top || !top->view()) return;
  const Rect bounds = top->view()->bounds();
  const double width = getSize().width;
  const double height =
      bounds.height() - (bars ? double(bars->bottomBarHeight()) + double(bars->bottomStripHeight()) : 0);
  view()->setFrame({bounds.width() / 2 - width / 2, 0, width, height});
}

// The abort flag is raised before the pointer is let go, because background work may still hold
// the panel and reads that flag. Checking isViewLoaded avoids loading a view just to remove it.
void oZFilterSettingsViewController::dropPanel() {
  if (!mFilterSettings) return;
  mFilterSettings->setAbort(true);
  if (mFilterSettings->isViewLoaded()) mFilterSettings->view()->removeFromSuperview();
  mFilterSettings.reset();
}

void oZFilterSettingsViewController::updateFilterCatagoryUI() {
  const int catagory = oZAppData::getAppData()->currentFilterCatagory();
  // The earlier category is kept aside before being overwritten, as it decides below whether the
  // container slides.
  const int previous = mLastCatagory;
  mLastCatagory = catagory;
  dropPanel();
  mFilterSettings = makePanel(catagory);
  if (!mFilterSettings) return;
  // Asking for the view loads it, so the panel has read its record before the delegate and host
  // are set further down.
  const auto panelView = mFilterSettings->view();
  const double panelHeight = mFilterSettings->getSize().height;
  panelView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  mContainerView->addSubview(panelView);
  const auto settingsView = filterSettingsView();
  panelView->setFrame({0, 0, settingsView ? settingsView->bounds().width() : getSize().width, panelHeight});
  // The container sits on the bottom edge: in a view 558 high, the Blur panel's 85 puts its top at
  // 473 and the Curve panel's 261 puts it at 297.
  const Rect target{0, view()->bounds().height() - panelHeight, getSize().width, panelHeight};
  // A first showing or an unchanged category jumps straight to the target; only a real change of
  // category slides.
  if (mShowingFromScratch || catagory == previous) {
    mContainerView->setFrame(target);
  } else {
    panelView->setBackgroundColor(kMovingBackground);
    const auto container = mContainerView;
    ui::ViewAnimator::animateWithDuration(kAnimationDuration,
                                          [container, target] { container->setFrame(target); });
  }
  mShowingFromScratch = false;
  mFilterSettings->setDelegate(passThroughDelegate_);
  mFilterSettings->setParentController(
      std::static_pointer_cast<oZFilterSettingsViewController>(shared_from_this()));
  if (settingsView) settingsView->setBackgroundColor(Color::clear());
}

void oZFilterSettingsViewController::updateUI() {
  if (mFilterSettings) mFilterSettings->updateUI();
}

// The choice is stored first, since the update reads the category from the app data and not from
// the segment.
void oZFilterSettingsViewController::filterTypeChanged(const ui::SegmentedControl& segment) {
  oZAppData::getAppData()->setCurrentFilterCatagory(segment.selectedSegmentIndex());
  updateFilterCatagoryUI();
}

// The shown state flips only if an animation really started, so a call refused during a running
// one leaves it correct for the next.
bool oZFilterSettingsViewController::showHideSettings() {
  mShowingFromScratch = true;
  const bool started = isShown_ ? hideSettings() : showSettings();
  if (started) isShown_ = !isShown_;
  return started;
}

bool oZFilterSettingsViewController::showSettings() {
  if (mIsAnimating) return false;
  const auto top = oZUtility::topMostController();
  if (!top || !top->view()) return false;
  // Loads the view if needed, which creates the container used below. Placement is then repeated,
  // as the host's bounds may have changed since loading.
  view();
  placeInHost();
  mIsAnimating = true;
  top->view()->addSubview(view());
  view()->setAlpha(0);
  mContainerView->setTransform(AffineTransform::scaling(kShrunkScale, kShrunkScale));
  // The strong capture keeps the controller alive until the animation's blocks are released, so
  // the completion can clear the flag.
  const auto self = std::static_pointer_cast<oZFilterSettingsViewController>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [self] {
        self->view()->setAlpha(1);
        self->mContainerView->setTransform(AffineTransform{});
        self->mBlurView->setEffect(ui::BlurEffectStyle::Dark);
      },
      [self](bool) {
        self->mIsAnimating = false;
        // Gives the panel present at this moment the current delegate, whichever panel that is by
        // then.
        if (self->mFilterSettings) self->mFilterSettings->setDelegate(self->passThroughDelegate_);
      });
  return true;
}

// The view leaves its parent only in the completion, because removing it earlier would cut the
// fade short.
bool oZFilterSettingsViewController::hideSettings() {
  if (mIsAnimating) return false;
  mIsAnimating = true;
  const auto self = std::static_pointer_cast<oZFilterSettingsViewController>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimationDuration,
      [self] {
        self->view()->setAlpha(0);
        self->mContainerView->setTransform(AffineTransform::scaling(kShrunkScale, kShrunkScale));
        self->mBlurView->setEffect(std::nullopt);
      },
      [self](bool) {
        self->mIsAnimating = false;
        self->view()->removeFromSuperview();
      });
  return true;
}

// Fades out everything beside the kept view. The alphas are read before the animation sets them to
// 0, and a later call replaces them, so each call should be matched by unhide before the next. The
// raw pointers serve only as map keys and are not followed.
void oZFilterSettingsViewController::hideAllBut(const std::shared_ptr<ui::View>& keep) {
  const auto parent = keep ? keep->superview() : nullptr;
  if (!parent) return;
  mViewAlphas.clear();
  mUIView = keep;
  mUISuperview = parent;
  for (const auto& sibling : parent->subviews())
    if (sibling != keep) mViewAlphas[sibling.get()] = sibling->alpha();
  const auto panel = mFilterSettings;
  const auto blur = mBlurView;
  ui::ViewAnimator::animateWithDuration(kAnimationDuration, [parent, keep, panel, blur] {
    for (const auto& sibling : parent->subviews())
      if (sibling != keep) sibling->setAlpha(0);
    if (panel) panel->view()->setBackgroundColor(Color::clear());
    blur->setAlpha(0);
  });
}

void oZFilterSettingsViewController::unhide() {
  // With nothing saved there is nothing to restore, so a release that had no hide before it ends
  // here.
  if (mViewAlphas.empty()) return;
  const auto parent = mUISuperview.lock();
  const auto keep = mUIView.lock();
  // The block works on copies because the members are cleared right after it is handed over, and
  // may be refilled by the next drag.
  const auto saved = mViewAlphas;
  const auto panel = mFilterSettings;
  const auto blur = mBlurView;
  ui::ViewAnimator::animateWithDuration(kAnimationDuration, [parent, keep, saved, panel, blur] {
    if (parent) {
      for (const auto& sibling : parent->subviews()) {
        const auto found = saved.find(sibling.get());
        // A view added since the hide has no saved alpha and is left alone.
        if (sibling != keep && found != saved.end()) sibling->setAlpha(found->second);
      }
    }
    if (panel) panel->view()->setBackgroundColor(kRestoredBackground);
    blur->setAlpha(1);
  });
  mViewAlphas.clear();
  mUISuperview.reset();
  mUIView.reset();
}
