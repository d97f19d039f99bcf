/*
 * Turns taps on a strip of category names and drags on one slider into store writes and host
 * calls. viewDidLoad wires both controls only when getSettingNames yields names, then sizes the
 * strip and sets the slider for category 0. mCurrentCatagory decides how slider events are
 * treated: moves of a continuous category go straight to the host, while release and cancellation
 * meet in finishChange and end in passFinalChangeOn. The store and its finalChange must be set
 * before the host is called, since KPToolView builds its dictionaries from both.
 */
#include "features/KPToolSettings.h"

#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "document/KPLayer.h"
#include "features/KPSettingsNameCell.h"
#include "features/KPSlideDownBar.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kDefaultWidth = 375;
constexpr double kSliderInset = 10;
constexpr double kPhoneMinimumFraction = 4.8;

bool kova() {
  return oZAppData::getAppData()->isUIKova();
}

}  // namespace

// The 0.01 keeps the summed item widths just under the strip width, before spacing and insets.
// With 375 points, 4 names give 375 / 4.01 = 93.5, above the phone minimum of 375 / 4.8 = 78.1, so
// nothing scrolls; 5 names give 74.9, so on a phone the item becomes 78.1 and the strip scrolls.
// Callers turn a count of 0 away first.
KPToolSettings::StripItem KPToolSettings::stripItemWidth(double stripWidth, size_t count, bool phone) {
  double width = stripWidth / (static_cast<double>(count) + 0.01);
  if (phone && width < stripWidth / kPhoneMinimumFraction) return {stripWidth / kPhoneMinimumFraction, true};
  return {width, false};
}

std::vector<std::string> KPToolSettings::names() {
  return getSettingNames().value_or(std::vector<std::string>{});
}

// The layout callback holds the controller weakly: the controller owns the root view and the view
// owns the callback, so a strong capture would be an ownership cycle.
void KPToolSettings::loadView() {
  std::weak_ptr<KPToolSettings> weakSelf = std::static_pointer_cast<KPToolSettings>(shared_from_this());
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = weakSelf.lock()) self->viewWillLayoutSubviews();
  });
  root->setFrame(Rect{0, 0, kDefaultWidth, kStripHeight + kSliderHeight + 40});
  auto strip = ui::View::make<ui::CollectionView>(Rect{0, 0, kDefaultWidth, kStripHeight},
                                                  std::make_shared<ui::CollectionViewFlowLayout>());
  strip->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(strip);
  auto slider = ui::View::make<oZSlider>(
      Rect{kSliderInset, kStripHeight + 2, kDefaultWidth - 2 * kSliderInset, kSliderHeight});
  slider->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(slider);
  // These fields are weak; the root's subviews are what keeps the strip and the slider alive.
  collectionView_ = strip;
  sliderView_ = slider;
  setView(root);
}

void KPToolSettings::viewDidLoad() {
  ViewController::viewDidLoad();
  if (auto layer = oZAppData::getAppData()->getCurrentLayer()) adjust_ = layer->getAdjustment();
  view()->setBackgroundColor(kova() ? Color{0.12, 0.12, 0.12, 1} : Color::clear());
  // Without names the Kova buttons and the first updateSlider are skipped too, and mFlowLayout
  // stays unset, which viewWillLayoutSubviews tests for.
  if (names().empty()) return;

  auto self = std::static_pointer_cast<KPToolSettings>(shared_from_this());
  auto slider = sliderView();
  auto strip = collectionView();
  slider->setMinValueMaxScaleBias(0, 1, 100, 0);
  slider->setDelegate(std::shared_ptr<oZSliderDelegate>(self, static_cast<oZSliderDelegate*>(this)));
  mCurrentCatagory = 0;
  strip->registerCellFactoryForReuseIdentifier(
      [] { return ui::View::make<KPSettingsNameCell>(KPSettingsNameCell::kNominalFrame); },
      KPSettingsNameCell::kReuseIdentifier);
  if (kova()) {
    Rect frame = strip->frame();
    // Has to come before getLayout, which takes the item height from the strip's bounds: 40 - 3
    // gives items 37 high.
    frame.size.height -= 3;
    strip->setFrame(frame);
  }
  strip->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary().withAlpha(0.06));
  strip->setDelegate(
      std::shared_ptr<ui::CollectionViewDelegate>(self, static_cast<ui::CollectionViewDelegate*>(this)));
  strip->setDataSource(
      std::shared_ptr<ui::CollectionViewDataSource>(self, static_cast<ui::CollectionViewDataSource*>(this)));
  strip->setShowsHorizontalScrollIndicator(false);
  // Scrolling starts off; getLayout, called next, turns it on when the phone minimum applies.
  strip->setScrollEnabled(false);
  strip->setCollectionViewLayout(getLayout());
  // Marks the name that matches the mCurrentCatagory set above. The selection handler doesn't run
  // for this, so updateSlider is called separately at the end.
  strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(0, 0), false,
                                                     ui::ScrollPositionNone);

  if (kova()) {
    slideBar_ = std::make_shared<KPSlideDownBar>(
        KPSlideDownBar::Style{.buttonBottomGap = 1,
                              .buttonCornerRadius = 4,
                              .buttonWhite = 0.2,
                              .indicatorResizing = ui::AutoresizingFlexibleLeftMargin |
                                                   ui::AutoresizingFlexibleRightMargin |
                                                   ui::AutoresizingFlexibleBottomMargin},
        KPSlideDownBar::Actions{.cancel =
                                    [weak = std::weak_ptr(self)] {
                                      if (auto s = weak.lock()) s->cancel();
                                    },
                                .apply =
                                    [weak = std::weak_ptr(self)] {
                                      if (auto s = weak.lock()) s->apply();
                                    },
                                .mightSlideDown =
                                    [weak = std::weak_ptr(self)] {
                                      if (auto s = weak.lock()) s->settingsMightSlideDown();
                                    }});
    slideBar_->installButtons(*view(), KPDataUIInterface::getDataUIInterface()->bottomMargin());
    slideBar_->installSlide(view());
    // setDisabled may have run before the bar existed and then only recorded the flag, so the
    // button catches up here.
    slideBar_->applyButton->setEnabled(!disabled_);
  }
  updateSlider();
}

// Keeps the new layout in mFlowLayout so that viewWillLayoutSubviews can resize the same object
// later. Without a strip or names it returns the previous layout, which may be null.
std::shared_ptr<ui::CollectionViewFlowLayout> KPToolSettings::getLayout() {
  auto strip = collectionView();
  const auto count = names().size();
  if (!strip || count == 0) return mFlowLayout;
  const Size size = strip->bounds().size;
  const auto item = stripItemWidth(size.width, count, oZCommon::isInterfaceiPhone());
  if (item.scrolls) strip->setScrollEnabled(true);
  mFlowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  mFlowLayout->setMinimumInteritemSpacing(1);
  mFlowLayout->setMinimumLineSpacing(1);
  mFlowLayout->setItemSize({item.width, size.height});
  mFlowLayout->setScrollDirection(ui::ScrollDirection::Horizontal);
  mFlowLayout->setSectionInset({0, 1, 0, 1});
  return mFlowLayout;
}

// loadView builds the panel 375 wide and the host sets the real frame, so the item size is worked
// out again on each pass. Off the phone, 5 names on a strip of 768 get 768 / 5.01 = 153.3 each.
void KPToolSettings::viewWillLayoutSubviews() {
  auto strip = collectionView();
  const auto count = names().size();
  if (!strip || !mFlowLayout || count == 0) return;
  const Size size = strip->bounds().size;
  const auto item = stripItemWidth(size.width, count, oZCommon::isInterfaceiPhone());
  if (item.scrolls) strip->setScrollEnabled(true);
  mFlowLayout->setItemSize({item.width, size.height});
  mFlowLayout->invalidateLayout();
}

// The selection follows the reload because reloading drops it. Neither mCurrentCatagory nor the
// slider changes here, so a caller that switches category also needs selectCategory. The index is
// passed on unchecked and must be below the number of names.
void KPToolSettings::updateOptionsAndSelect(int64_t index) {
  auto strip = collectionView();
  const auto count = names().size();
  if (!strip || count == 0) return;
  strip->reloadData();
  strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(index, 0), false,
                                                     ui::ScrollPositionNone);
  if (!mFlowLayout) mFlowLayout = getLayout();
  const Size size = strip->bounds().size;
  // This path sizes with the divisor summed in single precision.
  const float divisor = static_cast<float>(count) + 0.001f;
  mFlowLayout->setItemSize({size.width / divisor, size.height});
  mFlowLayout->invalidateLayout();
}

void KPToolSettings::setDisabled(bool disabled) {
  disabled_ = disabled;
  if (slideBar_ && slideBar_->applyButton) slideBar_->applyButton->setEnabled(!disabled);
}

// A request made while canClose is false is dropped, not queued. finishSettings runs before the
// host is told, and also when the host doesn't handle apply.
void KPToolSettings::apply() {
  if (!canClose()) return;
  finishSettings();
  if (auto host = delegate(); host && host->handlesToolSettingsApply()) host->toolSettingsApply();
}

void KPToolSettings::cancel() {
  if (!canClose()) return;
  finishSettings();
  if (auto host = delegate(); host && host->handlesToolSettingsCancel()) host->toolSettingsCancel();
}

int64_t KPToolSettings::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(names().size());
}

std::shared_ptr<ui::CollectionViewCell> KPToolSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& strip, const ui::IndexPath& indexPath) {
  auto cell = strip.dequeueReusableCellWithReuseIdentifierForIndexPath(KPSettingsNameCell::kReuseIdentifier,
                                                                       indexPath);
  const auto list = names();
  if (auto nameCell = std::dynamic_pointer_cast<KPSettingsNameCell>(cell)) {
    if (indexPath.item >= 0 && static_cast<size_t>(indexPath.item) < list.size()) {
      nameCell->label()->setText(list[static_cast<size_t>(indexPath.item)]);
    }
    nameCell->setOrientation(mCurrentOrientation);
  }
  return cell;
}

void KPToolSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                            const ui::IndexPath& indexPath) {
  selectCategory(indexPath.item);
}

void KPToolSettings::selectCategory(int64_t index) {
  mCurrentCatagory = index;
  updateSlider();
}

void KPToolSettings::sliderValueWillChange(oZSlider&) {
  willUpdateSettings();
}

void KPToolSettings::sliderValueChanging(oZSlider&, float) {
  // In a category that isn't continuous, a move reaches neither the store nor the host;
  // finishChange writes the value.
  if (!isSliderContinousForSection(mCurrentCatagory)) return;
  updateSettings();
  // With finalChange false, KPToolView::publishStoreKeys may throttle the change and sends
  // mustRender as false, so the flag is set before the host call.
  oZAppData::getAppData()->featureSettings()->setFinalChange(false);
  if (auto host = delegate()) host->toolSettingsParamsChanging();
}

void KPToolSettings::sliderValueChanged(oZSlider&, float) {
  finishChange();
}

void KPToolSettings::sliderCancelled(oZSlider&) {
  finishChange();
}

void KPToolSettings::finishChange() {
  updateSettings();
  if (!showWaitCursorForSection(mCurrentCatagory)) {
    passFinalChangeOn();
    return;
  }
  // The filter of a slow category lifts both when its run is done.
  if (auto editor = KPDataUIInterface::getDataUIInterface()->viewController()) editor->freezeImageView();
  oZAppCoverView::coverAppWithMessageShowActivity(L(kRunningMessage), true);
  std::weak_ptr<KPToolSettings> weakSelf = std::static_pointer_cast<KPToolSettings>(shared_from_this());
  // The delay returns control to the run loop, which gives the cover a chance to be drawn before
  // the host's work begins. The weak capture keeps the timer from prolonging the panel's life.
  plat::Timer::scheduled(kWaitCursorDelay, false, [weakSelf](plat::Timer&) {
    if (auto self = weakSelf.lock()) self->passFinalChangeOn();
  });
}

void KPToolSettings::passFinalChangeOn() {
  // A true finalChange takes the change past the throttle in publishStoreKeys, so it must precede
  // the host call.
  oZAppData::getAppData()->featureSettings()->setFinalChange(true);
  if (auto host = delegate()) host->toolSettingsParamsChanged();
  didUpdateSettings();
}
