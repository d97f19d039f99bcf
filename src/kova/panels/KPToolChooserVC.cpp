/*
 * Shows a grid of editing tools as a sheet that slides up from the bottom, and reports the pick or
 * the closing to a delegate. One shared controller is made on the first show and used again later;
 * its sections are read from the app data when its view loads. Presenting adds a background,
 * places the view in the topmost controller and slides it in. A pick, a tap on the background and
 * a drag down all end in dismiss, which slides the sheet out, detaches it and then runs the
 * message for the delegate. originalFrame_ is the state shared by these paths: it is set while the
 * sheet is open and empty once a close has begun.
 */
#include "kova/panels/KPToolChooserVC.h"

#include <algorithm>
#include <cctype>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "features/oZEditFeature.h"
#include "gpu/KPDataUIInterface.h"
#include "kova/panels/BottomSheetParts.h"
#include "kova/panels/CollectionViewOwner.h"
#include "kova/panels/KPCollecttionSectionView.h"
#include "kova/panels/KPToolChooserCell.h"
#include "kova/panels/KPToolChooserVCDelegate.h"
#include "kova/panels/RowCells.h"
#include "kova/panels/UpperCased.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/graphics/Font.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/CollectionViewLayoutAttributes.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"

using plat::AffineTransform;
using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

// The size the view is loaded with; place gives it the real frame at each showing.
constexpr Size kDefaultSize{375, 400};
// The top and the height share add up to 1, so on a phone the sheet ends at the host's bottom
// edge.
constexpr double kPhoneTop = 0.4;
constexpr double kPhoneShare = 0.6;
constexpr double kPadShare = 0.4;
constexpr double kPadWidthFactor = 1.2;
constexpr double kPhoneDimming = 0.5;

// Returns a reference to the slot itself, so show can fill it and releaseShared can empty it.
std::shared_ptr<KPToolChooserVC>& sharedChooser() {
  static plat::ProcessCache<std::shared_ptr<KPToolChooserVC>> chooser;
  return *chooser;
}

double barsHeight() {
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  return static_cast<double>(canvas->bottomBarHeight() + canvas->bottomStripHeight());
}

// Works on its own copy, so the caller's frame stays usable as the resting position.
Rect moved(Rect frame, double dy) {
  frame.origin.y += dy;
  return frame;
}

}  // namespace

// A kept chooser takes the new delegate before it is presented. When no topmost controller is
// found, nothing is shown and the completion is not called.
void KPToolChooserVC::show(const std::shared_ptr<KPToolChooserVCDelegate>& delegate,
                           std::function<void(bool)> completion) {
  auto& chooser = sharedChooser();
  if (!chooser) chooser = ui::ViewController::make<KPToolChooserVC>();
  chooser->setDelegate(delegate);
  if (oZCommon::isInterfaceiPhone()) {
    chooser->presentOnPhone(std::move(completion));
  } else {
    chooser->presentOnPad(std::move(completion));
  }
}

// Null until the first show, and again after releaseShared.
std::shared_ptr<KPToolChooserVC> KPToolChooserVC::shared() {
  return sharedChooser();
}

// Drops the shared reference only. A slide in progress holds the controller itself and still runs
// to its end.
void KPToolChooserVC::releaseShared() {
  sharedChooser().reset();
}

KPToolChooserVC::KPToolChooserVC()
    : flowLayout_(std::make_shared<ui::CollectionViewFlowLayout>()),
      blurView_(ui::View::make<ui::VisualEffectView>(ui::BlurEffectStyle::Dark)) {}

KPToolChooserVC::~KPToolChooserVC() {
  // The weak reference lets the controller outlive the app data. The raw pointer is used because
  // no shared owner can be obtained during destruction.
  if (const auto appData = registeredWith_.lock()) appData->unregisterAutorotateObject(this);
}

// ---- Views

void KPToolChooserVC::loadView() {
  // The controller owns the root view, which keeps this callback, so a strong capture would be a
  // cycle.
  const std::weak_ptr<KPToolChooserVC> weakSelf =
      std::static_pointer_cast<KPToolChooserVC>(shared_from_this());
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (const auto self = weakSelf.lock()) self->viewDidLayoutSubviews();
  });
  root->setFrame({{0, 0}, kDefaultSize});
  topLabel_ = makeSheetTitle(Rect{0, 0, kDefaultSize.width, kTitleHeight},
                             ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
  root->addSubview(topLabel_);
  setView(root);
}

void KPToolChooserVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  const auto root = view();
  root->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin);
  styleSheet(*root, *topLabel_, L("Edit Tools"));
  // The sections and the item spacing come before the grid, which reads both once it is served.
  buildSections();
  updateFlowLayout();
  makeCollectionView();
  blurView_->setFrame(root->bounds());
  blurView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // Index 0 puts the blur behind the title and the grid, which are already in the view.
  root->insertSubviewAtIndex(blurView_, 0);
  root->setBackgroundColor(Color::black(0.2));
  const auto appData = oZAppData::getAppData();
  currentOrientation_ = appData->currentOrientation();
  appData->registerAutorotateObject(std::static_pointer_cast<KPToolChooserVC>(shared_from_this()));
  // Kept for the destructor, which unregisters from this same object.
  registeredWith_ = appData;
}

// The order here fixes the section numbers: the project tools are section 0 and catagories_
// follows from section 1, so "Adjust" is section 1 and "Effect" is section 5.
void KPToolChooserVC::buildSections() {
  const auto appData = oZAppData::getAppData();
  catagories_ = {{L("Adjust"), appData->adjustFeatures()},
                 {L("Tools"), appData->toolFeatures()},
                 {L("Distort"), appData->distortFeatures()},
                 {L("Brush"), appData->drawFeatures()},
                 {L("Effect"), appData->effectFeatures()}};
  // pickMessage tells these two apart by position, 0 for crop and 1 for canvas size, so a new
  // order or entry must be matched there.
  projectTools_ = {{L("Crop"), "layersSectionCrop"}, {L("Canvas Size"), "layerSectionCanvas"}};
}

void KPToolChooserVC::makeCollectionView() {
  const auto self = std::static_pointer_cast<KPToolChooserVC>(shared_from_this());
  const Rect bounds = view()->bounds();
  // The grid is made with the title's height, so the title has to exist first; loadView sees to
  // that.
  const double title = topLabel_->bounds().height();
  collectionView_ = makeSheetGrid(bounds, title, flowLayout_, kItemSide, "toolChooserGrid");
  collectionView_->registerSupplementaryFactoryOfKindForReuseIdentifier(
      [] { return ui::View::make<KPCollecttionSectionView>(); }, ui::kCollectionElementKindSectionHeader,
      KPCollecttionSectionView::kReuseIdentifier);
  serveCollectionView(*collectionView_, self);
  flowLayout_->invalidateLayout();
  ui::ViewAnimator::performWithoutAnimation([&] { collectionView_->setCollectionViewLayout(flowLayout_); });
  view()->addSubview(collectionView_);

  // The grid belongs to the controller and its pan handler outlasts this call, hence the weak
  // capture.
  const std::weak_ptr<KPToolChooserVC> weakSelf = self;
  panGestureRecognizer_ = installSheetPan(
      *collectionView_,
      [weakSelf](ui::GestureRecognizer& recognizer) {
        if (const auto chooser = weakSelf.lock()) chooser->panGestureAction(recognizer);
      },
      std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
}

void KPToolChooserVC::updateFlowLayout() {
  layoutSheetGrid(*flowLayout_, kItemSide, interitemSpacingForWidth(view()->bounds().width()));
}

void KPToolChooserVC::viewDidLayoutSubviews() {
  // The root view exists from loadView on and may be laid out before viewDidLoad has made the
  // grid.
  if (!collectionView_) return;
  updateFlowLayout();
  flowLayout_->invalidateLayout();
  // Applied without animation, so a layout pass during a slide does not make the cells drift.
  ui::ViewAnimator::performWithoutAnimation([&] { collectionView_->setCollectionViewLayout(flowLayout_); });
}

// ---- Grid

int64_t KPToolChooserVC::numberOfSectionsInCollectionView(ui::CollectionView&) {
  // One more than the categories, for the project tools in section 0.
  return static_cast<int64_t>(catagories_.size()) + 1;
}

// Section numbers are shifted by one, so section 1 reads catagories_[0]. A section out of range or
// a category without a feature list counts as empty, which keeps the cell method from being asked
// for its items.
int64_t KPToolChooserVC::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t section) {
  if (section == 0) return static_cast<int64_t>(projectTools_.size());
  if (section < 1 || static_cast<size_t>(section) > catagories_.size()) return 0;
  const auto& features = catagories_[static_cast<size_t>(section - 1)].array;
  return features ? static_cast<int64_t>(features->size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> KPToolChooserVC::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  auto dequeued =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPToolChooserCell::kReuseIdentifier, indexPath);
  const auto cell = std::dynamic_pointer_cast<KPToolChooserCell>(dequeued);
  if (!cell) return dequeued;
  std::string title;
  std::string icon;
  const auto row = static_cast<size_t>(indexPath.item);
  if (indexPath.section == 0) {
    title = projectTools_.at(row).name;
    icon = projectTools_.at(row).icon;
  } else {
    const auto& feature = catagories_.at(static_cast<size_t>(indexPath.section - 1)).array->at(row);
    title = feature->name();
    icon = feature->icon();
  }
  cell->label()->setText(title);
  // A missing image becomes an empty one, so a reused cell does not show its former icon.
  cell->imageView()->setImage(oZUtility::imageNamed(icon).value_or(plat::graphics::Image{}));
  cell->imageView()->setTemplate(true);
  // changeOrientationTo turns the cells on show; this brings cells that scroll in later to the
  // same orientation.
  cell->setOrientation(currentOrientation_);
  return cell;
}

std::string KPToolChooserVC::sectionTitle(int64_t section) const {
  if (section == 0) return "Project";
  return catagories_.at(static_cast<size_t>(section - 1)).name;
}

std::shared_ptr<ui::CollectionReusableView>
KPToolChooserVC::collectionViewViewForSupplementaryElementOfKindAtIndexPath(ui::CollectionView& view,
                                                                            const std::string& kind,
                                                                            const IndexPath& indexPath) {
  // Headers are the one kind registered, so another kind gets a plain view and no dequeue is
  // tried.
  if (kind != ui::kCollectionElementKindSectionHeader) return ui::View::make<ui::CollectionReusableView>();
  auto header = view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
      kind, KPCollecttionSectionView::kReuseIdentifier, indexPath);
  if (const auto section = std::dynamic_pointer_cast<KPCollecttionSectionView>(header))
    section->label()->setText(upperCased(sectionTitle(indexPath.section)));
  return header;
}

std::optional<Size> KPToolChooserVC::collectionViewLayoutReferenceSizeForHeaderInSection(
    ui::CollectionView& view, ui::CollectionViewLayout&, int64_t) {
  return Size{view.frame().width(), kHeaderHeight};
}

void KPToolChooserVC::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                             const IndexPath& indexPath) {
  view.deselectItemAtIndexPathAnimated(indexPath, true);
  // The message is built now, while the index path is valid, and runs after the sheet has slid
  // out.
  dismiss(pickMessage(indexPath));
}

// Turns an index path into the call the delegate gets later. The chooser is held weakly and the
// delegate is looked up when the message runs, so a delegate that has gone by then is simply not
// told.
std::function<void()> KPToolChooserVC::pickMessage(const IndexPath& indexPath) {
  const std::weak_ptr<KPToolChooserVC> weakSelf =
      std::static_pointer_cast<KPToolChooserVC>(shared_from_this());
  if (indexPath.section == 0) {
    // Project items past the second give an empty function; dismiss then closes the sheet without
    // telling the delegate.
    if (indexPath.item > 1) return {};
    const bool crop = indexPath.item == 0;
    return [weakSelf, crop] {
      const auto self = weakSelf.lock();
      const auto target = self ? self->delegate() : nullptr;
      if (!target) return;
      if (crop) {
        target->toolChooserDidPickCrop(*self);
      } else {
        target->toolChooserDidPickCanvasSize(*self);
      }
    };
  }
  // The feature itself is captured instead of its position, so a later change to the list cannot
  // alter what is reported.
  const auto feature = catagories_.at(static_cast<size_t>(indexPath.section - 1))
                           .array->at(static_cast<size_t>(indexPath.item));
  return [weakSelf, feature] {
    const auto self = weakSelf.lock();
    if (const auto target = self ? self->delegate() : nullptr) target->toolChooserDidPick(*self, feature);
  };
}

std::function<void()> KPToolChooserVC::closeMessage() {
  const std::weak_ptr<KPToolChooserVC> weakSelf =
      std::static_pointer_cast<KPToolChooserVC>(shared_from_this());
  return [weakSelf] {
    const auto self = weakSelf.lock();
    if (const auto target = self ? self->delegate() : nullptr) target->toolChooserDidClose(*self);
  };
}

// ---- Showing

void KPToolChooserVC::makeBackground(ui::View& host, double alpha) {
  // The controller is used again, so a background from an earlier showing may still be in place;
  // two would stack up.
  if (backgroundView_) backgroundView_->removeFromSuperview();
  const std::weak_ptr<KPToolChooserVC> weakSelf =
      std::static_pointer_cast<KPToolChooserVC>(shared_from_this());
  auto background = makeSheetBackground(host, alpha, "toolChooserBackground", [weakSelf] {
    if (const auto chooser = weakSelf.lock()) chooser->backgroundTouched();
  });
  backgroundView_ = std::move(background.view);
  tapGestureRecognizer_ = std::move(background.tap);
}

void KPToolChooserVC::place(ui::ViewController& top, Rect frame) {
  const auto root = view();
  // The transform must be reset before the frame is set, because a view's frame is not meaningful
  // under another transform.
  root->setTransform(AffineTransform::identity());
  root->setFrame(frame);
  top.view()->addSubview(root);
  top.addChildViewController(shared_from_this());
  didMoveToParentViewController(&top);
  // Marks the sheet as open: dismiss, snapBack and the drag all check this value before they move
  // anything.
  originalFrame_ = frame;
}

// The view already has its final frame, so the slide is done with the transform alone: it starts
// `distance` lower and returns to identity. place must have run before, and makeBackground too, as
// the block fades that view in.
void KPToolChooserVC::slideIn(double distance, std::function<void(bool)> completion) {
  const auto root = view();
  root->setTransform(AffineTransform::translation(0, distance));
  const auto self = std::static_pointer_cast<KPToolChooserVC>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kSlideDuration,
      [&] {
        root->setTransform(AffineTransform::identity());
        backgroundView_->setAlpha(1);
      },
      [self, completion = std::move(completion)](bool finished) {
        self->bottomBars_.remove();
        if (completion) completion(finished);
      });
}

void KPToolChooserVC::presentOnPhone(std::function<void(bool)> completion) {
  const auto top = oZUtility::topMostController();
  if (!top) return;
  const auto host = top->view();
  makeBackground(*host, kPhoneDimming);
  const double width = oZCommon::getiPhoneWidth();
  const double height = host->bounds().height();
  // In a host 800 high the sheet starts at 320 and is 480 high. It slides by those same 480, so it
  // begins just below the host's edge.
  place(*top, {0, kPhoneTop * height, width, kPhoneShare * height});
  slideIn(kPhoneShare * height, std::move(completion));
}

void KPToolChooserVC::presentOnPad(std::function<void(bool)> completion) {
  const auto top = oZUtility::topMostController();
  if (!top) return;
  const auto host = top->view();
  makeBackground(*host, 0);
  const Size size = host->bounds().size;
  // Taken from the longer side, so the sheet is equally high in both orientations. In a host of
  // 1000 by 800 it is 400 high; with bars of 90 it starts at 800 - 400 - 90 = 310.
  const double side = kPadShare * std::max(size.width, size.height);
  place(*top, {0, size.height - side - barsHeight(), kPadWidthFactor * oZCommon::getiPhoneWidth(), side});
  // Shown for the length of the slide; the completion in slideIn removes them again.
  bottomBars_.show();
  slideIn(side, std::move(completion));
}

// ---- Closing

void KPToolChooserVC::backgroundTouched() {
  dismiss(closeMessage());
}

void KPToolChooserVC::dismissAfterPan() {
  dismiss(closeMessage());
}

// Slides the sheet out, detaches it and then runs the completion. On the early return the
// completion is dropped, not called.
void KPToolChooserVC::dismiss(std::function<void()> completion) {
  // A sheet already on its way out ignores further closes, so the delegate
  // hears once.
  if (!originalFrame_ || !view()->superview()) return;
  const Rect frame = *originalFrame_;
  // Cleared before the animation starts, so a second close, a snap back or a drag during the slide
  // finds no frame and leaves the sheet alone.
  originalFrame_.reset();
  bottomBars_.show();
  const auto root = view();
  // Copied so that the completion removes this showing's background, whatever backgroundView_
  // refers to by then.
  const auto background = backgroundView_;
  const auto self = std::static_pointer_cast<KPToolChooserVC>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kSlideDuration,
      [&] {
        // The target is measured from the resting frame and not from where a drag left the sheet.
        // One at 320 and 480 high ends at 800 in either case.
        root->setFrame(moved(frame, frame.height()));
        background->setAlpha(0);
      },
      [self, root, background, completion = std::move(completion)](bool) {
        root->setTransform(AffineTransform::identity());
        background->removeFromSuperview();
        root->removeFromSuperview();
        self->removeFromParentViewController();
        self->bottomBars_.remove();
        // Runs last, when the view is detached and the bars are gone, so a delegate that shows the
        // chooser again from here does not have the new sheet taken down by the steps above.
        if (completion) completion();
      });
}

// Returns the sheet to its resting frame after a drag that did not close it. Once a close has
// begun there is no frame left, and the slide-out goes on undisturbed.
void KPToolChooserVC::snapBack() {
  if (!originalFrame_) return;
  const auto root = view();
  const Rect frame = *originalFrame_;
  const auto self = std::static_pointer_cast<KPToolChooserVC>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kSlideDuration, [&] { root->setFrame(frame); }, [self](bool) { self->bottomBars_.remove(); });
}

void KPToolChooserVC::panGestureAction(ui::GestureRecognizer& recognizer) {
  // While the grid is scrolled down the gesture belongs to its scrolling; the sheet follows the
  // finger when the content is at its top.
  if (!collectionView_ || collectionView_->contentOffset().y > 0) return;
  const auto root = view();
  dragToClose_.follow(
      recognizer, *root,
      {[&] {
         // Takes the present frame as the base of this drag, since an earlier snap back may have
         // changed it. The check keeps a drag on a closing sheet from marking it open again.
         if (originalFrame_) originalFrame_ = root->frame();
         bottomBars_.show();
       },
       [&](float progress) {
         // Progress is a share of the sheet's height, so 0.25 on a sheet 480 high moves it down by
         // 120 from the frame taken at the start.
         if (originalFrame_)
           root->setFrame(moved(*originalFrame_, static_cast<double>(progress) * originalFrame_->height()));
       },
       [this] { dismissAfterPan(); }, [this] { snapBack(); }});
}

// ---- Orientation

void KPToolChooserVC::changeOrientationTo(int64_t orientation) {
  // The value is stored before the check for the grid, so a turn that comes before the grid exists
  // still reaches cells made later.
  if (orientation == currentOrientation_) return;
  currentOrientation_ = orientation;
  if (!collectionView_) return;
  const auto grid = collectionView_;
  ui::ViewAnimator::animateWithDuration(kSlideDuration, [&] {
    // The counts come from the controller's own data source methods, so the loop covers the
    // project section and skips over empty categories.
    const int64_t sections = numberOfSectionsInCollectionView(*grid);
    for (int64_t section = 0; section < sections; ++section)
      turnShownCells<KPToolChooserCell>(*grid, section, collectionViewNumberOfItemsInSection(*grid, section),
                                        orientation);
  });
}
