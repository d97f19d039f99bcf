/*
 * Runs a bar whose category strip decides what the area below it shows: one slider that serves
 * both brush size and smoothness or, when isUIKova() is set, a two-cell mode strip. sliderCategory
 * turns the chosen category into the slider's current meaning; updateSlider loads the setting into
 * the slider and updateSettingsContinous writes it back. The values live in the app data's
 * selection settings, not in the bar. A drag also shows a brush preview over the top controller's
 * view, which goes when the drag ends or the bar moves.
 */
#include "features/KPSelectionBottomBar.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "features/KPSelectionBottomBarDelegate.h"
#include "features/KPSelectionBrushTarget.h"
#include "features/KPSelectionSettings.h"
#include "features/KPSettingsNameCell.h"
#include "features/KPSlideDownBar.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZBrushSizeDisplayView.h"
#include "uikit/oZSlider.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kWidth = 375;
constexpr double kStripHeight = 40;
// The slider and the mode strip are both built in this band, from y 50 to 94, so only one of them
// may be visible at a time; updateSlider sees to that.
constexpr double kSliderTop = 50;
constexpr double kSliderHeight = 44;
constexpr double kBarHeight = 140;

struct Mode {
  const char* name;
  const char* image;
};
// The index is the mode: row 0 clears isSelectionModeRemove and row 1 sets it, in selectMode and
// in viewDidLoad's first selection. Reordering the entries would swap their effect, and a third
// would also need the counts of 2 in the cell hooks and the 2.001 divisors changed.
constexpr Mode kModes[] = {{"Erase", "maskingModeAddKova"}, {"Restore", "maskingModeRemoveKova"}};

// Asked for at each use and not cached, so the slider and the preview read the same current
// values.
std::shared_ptr<KPSelectionSettings> settings() {
  return oZAppData::getAppData()->selectionSettings();
}

}  // namespace

void KPSelectionBottomBar::loadView() {
  std::weak_ptr<KPSelectionBottomBar> weakSelf =
      std::static_pointer_cast<KPSelectionBottomBar>(shared_from_this());
  // The controller owns this view and the view owns the callback, so a strong pointer here would
  // be a cycle that never frees the bar.
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = weakSelf.lock()) self->viewWillLayoutSubviews();
  });
  root->setFrame({0, 0, kWidth, kBarHeight});
  auto strip = ui::View::make<ui::CollectionView>(Rect{0, 0, kWidth, kStripHeight},
                                                  std::make_shared<ui::CollectionViewFlowLayout>());
  auto slider = ui::View::make<oZSlider>(Rect{10, kSliderTop, kWidth - 20, kSliderHeight});
  auto modes = ui::View::make<ui::CollectionView>(Rect{0, kSliderTop, kWidth, kSliderHeight},
                                                  std::make_shared<ui::CollectionViewFlowLayout>());
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{strip, slider, modes}) {
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(view);
  }
  collectionView_ = strip;
  sliderView_ = slider;
  // This member is a weak reference; once loadView returns, it is root's list of subviews that
  // keeps the strip alive.
  brushModeCollectionView_ = modes;
  setView(root);
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPSelectionBottomBar::makeLayout(Size itemSize) {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setMinimumInteritemSpacing(1);
  layout->setMinimumLineSpacing(1);
  layout->setSectionInset({0, 1, 0, 1});
  layout->setItemSize(itemSize);
  return layout;
}

void KPSelectionBottomBar::viewDidLoad() {
  ViewController::viewDidLoad();
  auto state = oZAppData::getAppData();
  // Read once, and before the names, layouts and slider are set up: the number of categories and
  // the meaning of each index depend on it.
  kova_ = state->isUIKova();
  view()->setBackgroundColor(kova_ ? Color{0.12, 0.12, 0.12, 1} : Color::clear());
  // "Mode" comes first and moves the two slider categories up by one, which sliderCategory takes
  // back.
  mSettingNames = kova_ ? std::vector<std::string>{L("Mode"), L("Brush Size"), L("Smoothness")}
                        : std::vector<std::string>{L("Brush Size"), L("Smoothness")};
  auto self = std::static_pointer_cast<KPSelectionBottomBar>(shared_from_this());
  auto slider = sliderView();
  slider->setMinValueMaxScaleBias(0, 1, 100, 0);
  slider->setDelegate(std::shared_ptr<oZSliderDelegate>(self, static_cast<oZSliderDelegate*>(this)));
  mCurrentCatagory = 0;
  mCurrentOrientation = state->currentOrientation();

  const auto asDelegate =
      std::shared_ptr<ui::CollectionViewDelegate>(self, static_cast<ui::CollectionViewDelegate*>(this));
  const auto asSource =
      std::shared_ptr<ui::CollectionViewDataSource>(self, static_cast<ui::CollectionViewDataSource*>(this));
  auto strip = collectionView();
  strip->registerCellFactoryForReuseIdentifier(
      [] { return ui::View::make<KPSettingsNameCell>(KPSettingsNameCell::kNominalFrame); },
      KPSettingsNameCell::kReuseIdentifier);
  strip->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary().withAlpha(0.04));
  strip->setDelegate(asDelegate);
  strip->setDataSource(asSource);
  strip->setShowsHorizontalScrollIndicator(false);
  const double stripWidth = strip->bounds().size.width;
  // With three names on a strip 375 wide, a cell is (375 - 5) / 3.001, about 123.3. Three cells,
  // two gaps of 1 and the insets of 1 at each end come to about 373.9, so the strip fits without
  // scrolling. The 0.001 keeps rounding from pushing the last cell over the edge.
  mFlowLayout = makeLayout(
      {(stripWidth - 5) / (static_cast<double>(mSettingNames.size()) + 0.001), strip->bounds().size.height});
  strip->setCollectionViewLayout(mFlowLayout);
  strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(mCurrentCatagory, 0),
                                                     false, ui::ScrollPositionNone);

  auto modes = brushModeCollectionView();
  if (kova_) {
    // Derived from the slider's frame: one at y 50 with height 44 gives a strip at y 45 with
    // height 48, the height the cells below are made with.
    Rect frame = slider->frame();
    frame.origin.y -= 5;
    frame.size.height = 48;
    modes->setFrame(frame);
    modes->registerCellFactoryForReuseIdentifier(
        [] {
          return ui::View::make<KPBottomStripCell>(Rect{0, 0, 80, 48});
        },
        KPBottomStripCell::kReuseIdentifier);
    modes->setDelegate(asDelegate);
    modes->setDataSource(asSource);
    modes->setBackgroundColor(Color::clear());
    modes->setShowsHorizontalScrollIndicator(false);
    mFlowLayoutMaskMode = makeLayout({(stripWidth - 5) / 2.001, modes->bounds().size.height});
    modes->setCollectionViewLayout(mFlowLayoutMaskMode);
    // Shows the mode already stored in the app data, so opening the bar does not change it.
    modes->selectItemAtIndexPathAnimatedScrollPosition(
        ui::IndexPath::forItemInSection(state->isSelectionModeRemove() ? 1 : 0, 0), false,
        ui::ScrollPositionNone);

    // The bar owns slideBar_, which holds these actions, so they capture the bar weakly; a tap
    // after the bar has gone does nothing.
    slideBar_ = std::make_shared<KPSlideDownBar>(
        KPSlideDownBar::Style{
            .buttonBottomGap = 1,
            .buttonCornerRadius = 3,
            .buttonWhite = 0.3,
            .indicatorResizing = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin},
        KPSlideDownBar::Actions{.cancel =
                                    [weak = std::weak_ptr(self)] {
                                      if (auto s = weak.lock()) s->cancel();
                                    },
                                .apply =
                                    [weak = std::weak_ptr(self)] {
                                      if (auto s = weak.lock()) s->accept();
                                    },
                                .mightSlideDown = {}});
    slideBar_->installButtons(*view(), KPDataUIInterface::getDataUIInterface()->bottomMargin());
    slideBar_->installSlide(view());
  } else {
    // The strip stays in the view tree but gets no data source, and mFlowLayoutMaskMode stays
    // null, which viewWillLayoutSubviews tests for.
    modes->setAlpha(0);
  }
  // Comes last because it needs kova_, the category and both views: it shows the control for
  // category 0 and loads its value.
  updateSlider();
}

void KPSelectionBottomBar::viewWillLayoutSubviews() {
  // Root's callback can fire before viewDidLoad has run. mSettingNames is still empty then, and
  // the divisor below would be just 0.001.
  if (!mFlowLayout) return;
  const double width = view()->bounds().size.width;
  const float divisor = static_cast<float>(mSettingNames.size()) + 0.001f;
  mFlowLayout->setItemSize({width / divisor, collectionView()->bounds().size.height});
  mFlowLayout->invalidateLayout();
  if (mFlowLayoutMaskMode) {
    mFlowLayoutMaskMode->setItemSize({width / 2.001, brushModeCollectionView()->bounds().size.height});
    mFlowLayoutMaskMode->invalidateLayout();
  }
}

bool KPSelectionBottomBar::isModeStrip(const ui::CollectionView& view) const {
  // If the weak reference has expired, the comparison is with null and is false for any view, so
  // the view is treated as the category strip.
  return &view == brushModeCollectionView_.lock().get();
}

int64_t KPSelectionBottomBar::collectionViewNumberOfItemsInSection(ui::CollectionView& view, int64_t) {
  return isModeStrip(view) ? 2 : static_cast<int64_t>(mSettingNames.size());
}

std::shared_ptr<ui::CollectionViewCell> KPSelectionBottomBar::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  // A negative item becomes a huge size_t, so the single upper-bound tests below reject it too.
  const auto row = static_cast<size_t>(indexPath.item);
  if (isModeStrip(view)) {
    auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBottomStripCell::kReuseIdentifier,
                                                                        indexPath);
    if (auto strip = std::dynamic_pointer_cast<KPBottomStripCell>(cell); strip && row < 2) {
      strip->label()->setText(L(kModes[row].name));
      // If the image is not found, the cell keeps the one it had; the label is set either way.
      if (auto image = oZUtility::imageNamed(kModes[row].image)) strip->imageView()->setImage(*image);
      strip->imageView()->setTemplate(true);
      strip->setOrientation(mCurrentOrientation);
    }
    return cell;
  }
  auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPSettingsNameCell::kReuseIdentifier,
                                                                      indexPath);
  if (auto name = std::dynamic_pointer_cast<KPSettingsNameCell>(cell); name && row < mSettingNames.size()) {
    name->label()->setText(mSettingNames[row]);
    name->setOrientation(mCurrentOrientation);
  }
  return cell;
}

void KPSelectionBottomBar::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                                  const ui::IndexPath& indexPath) {
  isModeStrip(view) ? selectMode(indexPath.item) : selectCategory(indexPath.item);
}

void KPSelectionBottomBar::selectCategory(int64_t index) {
  // Stored first, since updateSlider works out the slider's meaning from it.
  mCurrentCatagory = index;
  updateSlider();
}

void KPSelectionBottomBar::selectMode(int64_t index) {
  oZAppData::getAppData()->setIsSelectionModeRemove(index == 1);
}

int64_t KPSelectionBottomBar::sliderCategory() const {
  // With the mode category, 0, 1, 2 become -1, 0, 1; without it, 0 and 1 stay. In both cases 0
  // means brush size, 1 smoothness, and a negative result means the mode strip is showing.
  return kova_ ? mCurrentCatagory - 1 : mCurrentCatagory;
}

void KPSelectionBottomBar::updateSlider() {
  auto slider = sliderView();
  auto modes = brushModeCollectionView();
  const int64_t k = sliderCategory();
  slider->setAlpha(k < 0 ? 0 : 1);
  if (kova_) modes->setAlpha(k < 0 ? 1 : 0);
  // The inverse of the conversion in updateSettingsContinous: a size of kMinimumSize puts the
  // slider at 0 and kMinimumSize + kSizeRange puts it at 1. Change both together, or a size would
  // shift each time its category is opened.
  if (k == 0)
    slider->setValue(static_cast<float>((settings()->paintBrushSize() - kMinimumSize) / kSizeRange));
  if (k == 1) slider->setValue(settings()->paintBrushSmoothness());
}

void KPSelectionBottomBar::updateSettingsContinous(bool continuous) {
  const double value = sliderView()->value();
  const int64_t k = sliderCategory();
  if (k == 0) settings()->setPaintBrushSize(static_cast<float>(value * kSizeRange + kMinimumSize));
  if (k == 1) settings()->setPaintBrushSmoothness(static_cast<float>(value));
  // While the drag runs only the settings change; the selection target hears of it once, at the
  // end. If the target has gone, the settings are still written.
  if (continuous) return;
  if (auto target = selectionView_.lock()) target->brushParamsChanged();
}

void KPSelectionBottomBar::sliderValueWillChange(oZSlider&) {
  showBrushSizeDisplayView();
}

void KPSelectionBottomBar::sliderValueChanging(oZSlider&, float) {
  updateSettingsContinous(true);
  // Redrawn after the settings are written, because the preview reads its size and smoothness from
  // them and not from the slider.
  if (mBrushSizeDisplayView) mBrushSizeDisplayView->setNeedsDisplay();
}

void KPSelectionBottomBar::sliderValueChanged(oZSlider&, float) {
  updateSettingsContinous(false);
  hideBrushSizeDisplayView();
}

void KPSelectionBottomBar::showBrushSizeDisplayView() {
  auto top = oZUtility::topMostController();
  if (!top) return;
  auto host = top->view();
  // The bar's place at the start of the drag, in the top view's coordinates; observeMovement
  // converts the same way, so the two can be compared directly.
  mOriginalRect = view()->convertRectToView(view()->bounds(), host.get());
  // A timer left from an earlier drag is stopped first, or two would watch the bar and only the
  // newer could still be reached through the member.
  if (mObserveMovementTimer) mObserveMovementTimer->invalidate();
  std::weak_ptr<KPSelectionBottomBar> weakSelf =
      std::static_pointer_cast<KPSelectionBottomBar>(shared_from_this());
  mObserveMovementTimer = plat::Timer::scheduled(kObserveInterval, true, [weakSelf](plat::Timer& timer) {
    if (auto self = weakSelf.lock()) {
      self->observeMovement();
    } else {
      // The timer repeats and does not keep the bar alive, so it has to end itself once the bar is
      // gone.
      timer.invalidate();
    }
  });
  const Size area = host->bounds().size;
  const double lift = oZCommon::isInterfaceiPhone() ? kPhonePreviewLift : 0;
  // Centres the preview in the top view, raised by kPhonePreviewLift on a phone.
  const Rect frame{area.width * 0.5 - kPreviewSide / 2, area.height * 0.5 - kPreviewSide / 2 - lift,
                   kPreviewSide, kPreviewSide};
  // Made once and reused by later drags. Its two getters capture nothing, so the preview never
  // holds the bar.
  if (!mBrushSizeDisplayView) {
    mBrushSizeDisplayView = ui::View::make<oZBrushSizeDisplayView>(frame);
    mBrushSizeDisplayView->setGetBrushSize([] { return settings()->paintBrushSize(); });
    mBrushSizeDisplayView->setGetSmoothness([] { return settings()->paintBrushSmoothness(); });
  }
  // The frame is set on every showing, as the top view may have another size than when the preview
  // was made.
  mBrushSizeDisplayView->setFrame(frame);
  host->addSubview(mBrushSizeDisplayView);
  mBrushSizeDisplayView->setNeedsDisplay();
  // Starts from 0 so that it fades in; this also restarts a preview still fading out from the drag
  // before.
  mBrushSizeDisplayView->setAlpha(0);
  auto preview = mBrushSizeDisplayView;
  ui::ViewAnimator::animateWithDuration(kPreviewFade, [&] { preview->setAlpha(1); });
}

void KPSelectionBottomBar::observeMovement() {
  auto top = oZUtility::topMostController();
  if (!top) return;
  // Any change of the bar's rect, such as sliding down, hides the preview even in mid-drag. Hiding
  // also drops the timer, so this happens once per showing.
  if (view()->convertRectToView(view()->bounds(), top->view().get()) != mOriginalRect)
    hideBrushSizeDisplayView();
}

void KPSelectionBottomBar::hideBrushSizeDisplayView() {
  // Stopped before the test for a preview, so the timer ends in every case. Calling this with
  // nothing shown, or again when the drag ends after a move, does no harm.
  if (mObserveMovementTimer) mObserveMovementTimer->invalidate();
  mObserveMovementTimer.reset();
  if (!mBrushSizeDisplayView) return;
  auto preview = mBrushSizeDisplayView;
  ui::ViewAnimator::animateWithDuration(
      kPreviewFade, [&] { preview->setAlpha(0); },
      [preview](bool) {
        // Shown again while it faded: it stays.
        if (preview->alpha() == 0) preview->removeFromSuperview();
      });
}

void KPSelectionBottomBar::accept() {
  // The bar does not close itself here: accept and cancel only pass the choice to the delegate,
  // and without one a tap has no effect.
  if (auto host = delegate()) host->selectionBottombarAccept();
}

void KPSelectionBottomBar::cancel() {
  if (auto host = delegate()) host->selectionBottombarCancel();
}
