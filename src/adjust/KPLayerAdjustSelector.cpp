/*
 * Shows a bottom sheet with a grid of adjustment kinds and reports the outcome to a weakly held
 * delegate. One shared sheet is made on first use and slid in again later. A chosen cell, a touch
 * on the background or a downward drag all end in slideOut, which runs its callback only after the
 * views are gone. The flags shown_ and sliding_ keep a second slide from starting in the middle of
 * another, and originalFrame_ holds the resting place that slides and drags are measured from.
 */
#include "adjust/KPLayerAdjustSelector.h"

#include <algorithm>

#include "classic/layers/KPLayerAdjustSelectorDelegate.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerAdjust.h"
#include "kova/panels/BottomSheetParts.h"
#include "kova/panels/KPToolChooserCell.h"
#include "kova/panels/RowCells.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/graphics/Font.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

// Only a starting size for building the views; slideIn sets the real frame.
constexpr double kDefaultWidth = 375;
constexpr double kDefaultHeight = 400;

// Returns a reference so that callers can fill or clear the shared pointer itself.
std::shared_ptr<KPLayerAdjustSelector>& sharedSheet() {
  static plat::ProcessCache<std::shared_ptr<KPLayerAdjustSelector>> sheet;
  return *sheet;
}

// The frame moved down by its own height: y 320 with height 480 becomes y 800.
Rect lowered(const Rect& frame) {
  return {frame.origin.x, frame.origin.y + frame.size.height, frame.size.width, frame.size.height};
}

}  // namespace

// The result tells whether the slide started. When it is false, the completion is not called.
bool KPLayerAdjustSelector::slideInDelegateCompletion(
    const std::shared_ptr<KPLayerAdjustSelectorDelegate>& delegate, std::function<void(bool)> completion) {
  auto& sheet = sharedSheet();
  if (!sheet) sheet = ui::ViewController::make<KPLayerAdjustSelector>();
  return sheet->slideIn(delegate, std::move(completion));
}

// Null until the first slide-in and again after releaseShared.
std::shared_ptr<KPLayerAdjustSelector> KPLayerAdjustSelector::shared() {
  return sharedSheet();
}

// Drops only the shared reference. A running slide holds its own, so the sheet lives until that
// animation's callback is done.
void KPLayerAdjustSelector::releaseShared() {
  sharedSheet().reset();
}

KPLayerAdjustSelector::KPLayerAdjustSelector()
    : flowLayout_(std::make_shared<ui::CollectionViewFlowLayout>()),
      availableTypes_(KPLayerAdjust::orderedAvailableAdjustments()) {}

KPLayerAdjustSelector::~KPLayerAdjustSelector() {
  // Undoes the registration made in viewDidLoad. It passes the raw pointer because
  // shared_from_this no longer works in a destructor.
  oZAppData::getAppData()->unregisterAutorotateObject(this);
}

// ---- Views

void KPLayerAdjustSelector::loadView() {
  // The controller owns the root view and the view owns this callback, so a strong reference would
  // keep both alive for ever.
  std::weak_ptr<KPLayerAdjustSelector> weakSelf =
      std::static_pointer_cast<KPLayerAdjustSelector>(shared_from_this());
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->updateFlowLayout();
    self->flowLayout_->invalidateLayout();
    // Layout can run before viewDidLoad has made the grid, hence the test.
    if (self->collectionView_) self->collectionView_->setCollectionViewLayout(self->flowLayout_);
  });
  root->setFrame({0, 0, kDefaultWidth, kDefaultHeight});
  topLabel_ = makeSheetTitle(Rect{0, 0, kDefaultWidth, kTitleHeight}, ui::AutoresizingFlexibleWidth);
  root->addSubview(topLabel_);
  setView(root);
}

void KPLayerAdjustSelector::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<KPLayerAdjustSelector>(shared_from_this());
  const auto root = view();
  root->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                            ui::AutoresizingFlexibleTopMargin);
  root->setBackgroundColor(Color::black(0.2));
  styleSheet(*root, *topLabel_, L("Adjustments"));
  updateFlowLayout();

  const double title = topLabel_->frame().size.height;
  const Rect bounds = root->bounds();
  collectionView_ = makeSheetGrid(bounds, title, flowLayout_, kItemSide, "adjustmentChooserGrid");
  collectionView_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
  collectionView_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
  root->addSubview(collectionView_);

  // The pan handler lives with the grid, which this object owns; a weak reference avoids a cycle.
  std::weak_ptr<KPLayerAdjustSelector> weakSelf = self;
  panGestureRecognizer_ = installSheetPan(
      *collectionView_,
      [weakSelf](ui::GestureRecognizer& recognizer) {
        if (auto sheet = weakSelf.lock()) sheet->panGestureAction(recognizer);
      },
      std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));

  blurView_ = ui::View::make<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, bounds);
  blurView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // Index 0 puts the blur behind the title and the grid, which were added earlier.
  root->insertSubviewAtIndex(blurView_, 0);

  currentOrientation_ = oZAppData::getAppData()->currentOrientation();
  oZAppData::getAppData()->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
}

void KPLayerAdjustSelector::updateFlowLayout() {
  layoutSheetGrid(*flowLayout_, kItemSide, interitemSpacingForWidth(view()->bounds().width()));
  // Before the grid exists, as on the first call from viewDidLoad, the root's width stands in for
  // it.
  flowLayout_->setHeaderReferenceSize(
      {collectionView_ ? collectionView_->bounds().width() : view()->bounds().width(), kHeaderHeight});
}

// ---- Grid

int64_t KPLayerAdjustSelector::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return int64_t(availableTypes_.size());
}

std::shared_ptr<ui::CollectionViewCell> KPLayerAdjustSelector::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& indexPath) {
  auto cell =
      grid.dequeueReusableCellWithReuseIdentifierForIndexPath(KPToolChooserCell::kReuseIdentifier, indexPath);
  const auto chooserCell = std::dynamic_pointer_cast<KPToolChooserCell>(cell);
  // An unexpected cell class or an index outside the list returns the cell without filling it in.
  if (!chooserCell || indexPath.item < 0 || size_t(indexPath.item) >= availableTypes_.size()) return cell;
  const uint64_t kind = availableTypes_[size_t(indexPath.item)];
  chooserCell->label()->setText(KPLayerAdjust::nameForType(kind));
  // Cells are reused, so a missing icon must set an empty image, or the picture of an earlier kind
  // would remain.
  chooserCell->imageView()->setImage(
      oZUtility::imageNamed(KPLayerAdjust::iconForType(kind)).value_or(plat::graphics::Image{}));
  chooserCell->proIcon()->setHidden(true);
  chooserCell->setOrientation(currentOrientation_);
  return cell;
}

void KPLayerAdjustSelector::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& grid,
                                                                   const ui::IndexPath& indexPath) {
  grid.deselectItemAtIndexPathAnimated(indexPath, true);
  // A tap while the sheet slides out must stop here: it would otherwise change typeChoosen_ before
  // tellSelected reads it.
  if (sliding_ || indexPath.item < 0 || size_t(indexPath.item) >= availableTypes_.size()) return;
  typeChoosen_ = availableTypes_[size_t(indexPath.item)];
  const auto self = std::static_pointer_cast<KPLayerAdjustSelector>(shared_from_this());
  // The delegate hears of the choice after the slide, when shown_ is false again, so it may open
  // the sheet anew from its callback.
  slideOut([self] { self->tellSelected(); });
}

void KPLayerAdjustSelector::tellSelected() {
  // If the delegate no longer exists, the choice is dropped silently.
  if (const auto delegate = delegate_.lock()) delegate->layerAdjustmentSelectedWithType(typeChoosen_);
}

void KPLayerAdjustSelector::tellDismissed() {
  if (const auto delegate = delegate_.lock()) delegate->layerAdjustmentDismissed();
}

// ---- Sliding in and out

void KPLayerAdjustSelector::makeBackground(ui::View& host, double alpha) {
  // The touch handler holds the sheet weakly, because the sheet keeps the background view and its
  // tap recognizer as members.
  std::weak_ptr<KPLayerAdjustSelector> weakSelf =
      std::static_pointer_cast<KPLayerAdjustSelector>(shared_from_this());
  auto background = makeSheetBackground(host, alpha, "adjustmentChooserBackground", [weakSelf] {
    if (auto sheet = weakSelf.lock()) sheet->backgroundTouched();
  });
  backgroundView_ = std::move(background.view);
  tapGestureRecognizer_ = std::move(background.tap);
}

bool KPLayerAdjustSelector::slideIn(const std::shared_ptr<KPLayerAdjustSelectorDelegate>& delegate,
                                    std::function<void(bool)> completion) {
  // Tested before delegate_ is replaced, so a refused call leaves the delegate of the visible
  // sheet in place.
  if (shown_) {
    plat::logWarning("The adjustment chooser is already shown; a second slide-in is refused");
    return false;
  }
  delegate_ = delegate;
  const auto top = oZUtility::topMostController();
  if (!top) return false;
  const auto host = top->view();
  const auto root = view();
  const bool phone = oZCommon::isInterfaceiPhone();
  const double W = host->bounds().width(), H = host->bounds().height();
  const double w = oZCommon::getiPhoneWidth();
  makeBackground(*host, phone ? 0.5 : 0);
  Rect frame;
  if (phone) {
    // On a phone the sheet takes the lower 60 percent: a host 800 high gives y 320 and height 480.
    frame = {0, 0.4 * H, w, 0.6 * H};
  } else {
    const auto canvas = KPDataUIInterface::getDataUIInterface();
    const double bars = double(canvas->bottomBarHeight() + canvas->bottomStripHeight());
    // Uses the longer side, so the height is the same in both orientations: a 1024 by 768 host
    // gives 409.6. The sheet is centred and rests above the bottom bars.
    const double S = 0.4 * std::max(W, H);
    const double width = 1.2 * w;
    frame = {W / 2 - width / 2, H - S - bars, width, S};
  }
  // Clears any leftover transform before the frame is set, so that the frame is the true resting
  // place.
  root->setTransform({});
  root->setFrame(frame);
  host->addSubview(root);
  top->addChildViewController(shared_from_this());
  didMoveToParentViewController(top.get());
  originalFrame_ = frame;
  shown_ = true;
  bottomBars_.show();
  // The sheet starts one height lower through the transform alone; animating back to identity
  // brings it to the frame already set and saved in originalFrame_.
  root->setTransform(plat::AffineTransform::translation(0, frame.size.height));
  const auto self = std::static_pointer_cast<KPLayerAdjustSelector>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kSlide,
      [root, background = backgroundView_] {
        root->setTransform({});
        background->setAlpha(1);
      },
      [self, completion = std::move(completion)](bool finished) {
        self->bottomBars_.remove();
        if (completion) completion(finished);
      });
  return true;
}

// The callback is dropped without being called if the sheet is not shown or is already sliding
// out.
void KPLayerAdjustSelector::slideOut(std::function<void()> then) {
  if (!originalFrame_ || !shown_ || sliding_) return;
  sliding_ = true;
  bottomBars_.show();
  const auto root = view();
  // Measured from the resting frame, not the current one, so a sheet that was dragged part of the
  // way ends at the same place.
  const Rect down = lowered(*originalFrame_);
  const auto self = std::static_pointer_cast<KPLayerAdjustSelector>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kSlide,
      [root, down, background = backgroundView_] {
        root->setFrame(down);
        if (background) background->setAlpha(0);
      },
      [self, root, then = std::move(then)](bool) {
        // The views are detached and both flags cleared before the callback runs; calling it
        // earlier would make slideIn refuse a sheet reopened from there.
        root->setTransform({});
        if (self->backgroundView_) self->backgroundView_->removeFromSuperview();
        root->removeFromSuperview();
        self->removeFromParentViewController();
        self->bottomBars_.remove();
        self->shown_ = false;
        self->sliding_ = false;
        if (then) then();
      });
}

// Also the end of a completed drag, so both ways of closing report a dismissal instead of a
// choice.
void KPLayerAdjustSelector::backgroundTouched() {
  const auto self = std::static_pointer_cast<KPLayerAdjustSelector>(shared_from_this());
  slideOut([self] { self->tellDismissed(); });
}

// Returns the sheet to its resting frame after a drag that did not close it, then removes the bars
// shown when the drag began.
void KPLayerAdjustSelector::springBack() {
  if (!originalFrame_) return;
  const auto root = view();
  const Rect frame = *originalFrame_;
  const auto self = std::static_pointer_cast<KPLayerAdjustSelector>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kSlide, [root, frame] { root->setFrame(frame); }, [self](bool) { self->bottomBars_.remove(); });
}

void KPLayerAdjustSelector::panGestureAction(ui::GestureRecognizer& recognizer) {
  // The sheet follows the finger only while the grid is scrolled to its top; otherwise the same
  // gesture just scrolls the grid.
  if (!collectionView_ || collectionView_->contentOffset().y > 0 || sliding_) return;
  const auto root = view();
  dragToClose_.follow(recognizer, *root,
                      {[&] {
                         // Takes the resting place afresh at the start of each drag; the steps
                         // below, springBack and slideOut all rely on it.
                         originalFrame_ = root->frame();
                         bottomBars_.show();
                       },
                       [&](float progress) {
                         if (!originalFrame_) return;
                         Rect frame = *originalFrame_;
                         // Each step starts from the saved frame, so progress does not add up:
                         // 0.25 on a height of 480 always means 120 lower.
                         frame.origin.y += double(progress) * frame.size.height;
                         root->setFrame(frame);
                       },
                       [this] { backgroundTouched(); }, [this] { springBack(); }});
}

void KPLayerAdjustSelector::changeOrientationTo(int64_t orientation) {
  if (orientation == currentOrientation_) return;
  // Stored before the cells are turned and even without a grid, since cells filled later take
  // their orientation from here.
  currentOrientation_ = orientation;
  if (collectionView_)
    turnRowCells<KPToolChooserCell>(*collectionView_, int64_t(availableTypes_.size()), orientation, kSlide);
}
