/*
 * Builds a horizontal row of cells from a delegate's answers and stacks further rows on it as
 * child subviews. Giving the strip a delegate and then a frame or a layout pass triggers the
 * one-time build, which ends by letting the delegate configure the row. Item size, spacing and row
 * position are all derived from the delegate's current count and the strip's bounds. A push
 * travels down the chain to the deepest strip, while a pop acts on the strip that owns the child,
 * reached from the child's back button through its weak parent link. The strong link to the child
 * lasts until the slide-out has ended.
 */
#include "kova/panels/KPSlidingStrip.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "kova/panels/CollectionViewOwner.h"
#include "kova/panels/KPSlidingStripCell.h"
#include "kova/panels/KPSlidingStripDelegate.h"
#include "kova/panels/RowCells.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

constexpr double kFewItemsSpacing = 16;
constexpr double kManyItemsSpacing = 1;
constexpr int64_t kFewItems = 4;
constexpr int64_t kLeastSlots = 5;
// The tenth of a slot is added to the divisor in stripItemSize, so the items come out slightly
// narrower than an exact fit.
constexpr double kExtraSlot = 0.1;
constexpr double kBackInset = 10;
constexpr double kBackCornerRadius = 8;

}  // namespace

KPSlidingStrip::KPSlidingStrip(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
}

KPSlidingStrip::KPSlidingStrip(uint64_t level, Rect frame) : View(frame), level_(level) {
  setBackgroundColor(Color::clear());
}

// Unregisters by raw pointer, because shared_from_this can no longer give an owner during
// destruction. The app data is held weakly, so a strip that outlives it skips the call.
KPSlidingStrip::~KPSlidingStrip() {
  if (const auto appData = registeredWith_.lock()) appData->unregisterAutorotateObject(this);
}

// Recurses to the deepest strip: after two pushes on a root this gives 2. A child that is sliding
// out still counts, since pop clears pushedStrip_ when the animation ends.
uint64_t KPSlidingStrip::activeLevel() const {
  return pushedStrip_ ? pushedStrip_->activeLevel() : level_;
}

std::shared_ptr<ui::CollectionView> KPSlidingStrip::activeCollectionView() const {
  return pushedStrip_ ? pushedStrip_->activeCollectionView() : collectionView_;
}

// The base call comes first because the build measures bounds(). For a pushed child this may be
// the call that builds its row, and it then runs inside the parent's animation block.
void KPSlidingStrip::setFrame(const Rect& frame) {
  View::setFrame(frame);
  setupIfNeeded();
}

void KPSlidingStrip::layoutSubviews() {
  View::layoutSubviews();
  setupIfNeeded();
  // There is no layout until the row is built, which needs a delegate. From then on each layout
  // pass fits the items to the current bounds.
  if (!flowLayout_) return;
  flowLayout_->setItemSize(stripItemSize());
  flowLayout_->invalidateLayout();
}

// Asked afresh on each call and never cached, so geometry and data source follow the delegate's
// current count. A delegate that has gone counts as 0.
int64_t KPSlidingStrip::itemCount() const {
  const auto source = delegate();
  return source ? source->numberOfItems(level_) : 0;
}

void KPSlidingStrip::setupIfNeeded() {
  const auto source = delegate();
  // The row itself marks the build as done. Without a delegate nothing is built, and the next
  // frame change or layout pass tries again.
  if (collectionView_ || !source) return;
  const auto self = std::static_pointer_cast<KPSlidingStrip>(shared_from_this());
  // The build can happen inside push's animation block; without this the new views' frames and
  // colours would be animated too.
  ui::ViewAnimator::performWithoutAnimation([&] {
    setBackgroundColor(Color::clear());
    collectionView_ = ui::View::make<ui::CollectionView>(collectionViewFrame(), stripFlowLayout());
    // The strip owns the row and the row keeps this factory, so a strong capture would be a cycle
    // and the strip would never be destroyed.
    const std::weak_ptr<KPSlidingStrip> weakSelf = self;
    collectionView_->registerCellFactoryForReuseIdentifier(
        [weakSelf]() -> std::shared_ptr<ui::CollectionViewCell> {
          const auto strip = weakSelf.lock();
          const Size size = strip ? strip->stripItemSize() : Size{0, stripHeight};
          return ui::View::make<KPSlidingStripCell>(Rect{{0, 0}, size});
        },
        KPSlidingStripCell::kReuseIdentifier);
    collectionView_->setBackgroundColor(Color::clear());
    serveCollectionView(*collectionView_, self);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    addSubview(collectionView_);
    // A root strip has no parent to go back to, so it gets no button.
    if (level_ != 0) makeBackButton();
  });
  const auto appData = oZAppData::getAppData();
  currentOrientation_ = appData->currentOrientation();
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  // Remembered so that the destructor unregisters from the same object it registered with.
  registeredWith_ = appData;
  // Comes last, when the row already has its data source and cell factory, so the delegate can set
  // selections on a working row.
  source->configure(*collectionView_, level_);
}

void KPSlidingStrip::makeBackButton() {
  backButton_ = ui::View::make<ui::Button>(ui::ButtonType::Custom,
                                           Rect{backButtonMargin, topMargin, backButtonWidth, stripHeight});
  backButton_->setImageForState(oZUtility::imageNamed("sliderBack"), ui::ControlStateNormal);
  backButton_->setImagesAreTemplates(true);
  backButton_->setTintColor(Color{0.8, 0.8, 0.8, 1});
  // Insets of 10 on each side leave 20 by 35 of the 40 by 55 button for the icon.
  backButton_->setImageEdgeInsets({kBackInset, kBackInset, kBackInset, kBackInset});
  backButton_->setCornerRadius(kBackCornerRadius);
  backButton_->setBackgroundColor(Color{0.25, 0.25, 0.25, 1});
  // The button belongs to the strip and holds this action, so the capture is weak to avoid a
  // cycle.
  const std::weak_ptr<KPSlidingStrip> weakSelf = std::static_pointer_cast<KPSlidingStrip>(shared_from_this());
  backButton_->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto self = weakSelf.lock()) self->back();
      },
      ui::ControlEventTouchUpInside);
  addSubview(backButton_);
}

double KPSlidingStrip::stripItemSpacing() const {
  if (!delegate()) return kManyItemsSpacing;
  return itemCount() < kFewItems ? kFewItemsSpacing : kManyItemsSpacing;
}

// The floor of five slots keeps a few items from stretching over the whole row. With a width of
// 375 at level 0 and three items there are 5.1 slots and 4.1 gaps of 16, so an item is (375 -
// 65.6) / 5.1, about 60.67 wide.
Size KPSlidingStrip::stripItemSize() const {
  const double inset = level_ == 0 ? 0 : backButtonMargin + backButtonWidth;
  const double slots = (delegate() ? static_cast<double>(std::max(itemCount(), kLeastSlots))
                                   : static_cast<double>(kLeastSlots)) +
                       kExtraSlot;
  const double width = (bounds().width() - inset - (slots - 1) * stripItemSpacing()) / slots;
  return {width, stripHeight};
}

// Each call makes a new layout and stores it in flowLayout_. Calling it again after the build
// would leave layoutSubviews sizing a layout that the row does not use.
std::shared_ptr<ui::CollectionViewFlowLayout> KPSlidingStrip::stripFlowLayout() {
  flowLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  flowLayout_->setMinimumInteritemSpacing(1);
  flowLayout_->setItemSize(stripItemSize());
  // In a horizontal flow the line spacing is the gap between neighbouring columns, so with one
  // item per column this is the visible gap between items.
  flowLayout_->setMinimumLineSpacing(stripItemSpacing());
  flowLayout_->setScrollDirection(ui::ScrollDirection::Horizontal);
  return flowLayout_;
}

// Going on with three items in a width of 375: the content is 2 * 16 + 3 * 60.67 = 214, so the row
// starts at 187.5 - 107 = 80.5. Content that does not fit gets the room right of the inset
// instead.
Rect KPSlidingStrip::collectionViewFrame() const {
  if (!delegate()) return {};
  const double inset = level_ == 0 ? 0 : backButtonMargin + backButtonWidth;
  const auto count = static_cast<double>(itemCount());
  const double content = (count - 1) * stripItemSpacing() + count * stripItemSize().width;
  const double width = bounds().width();
  if (width - inset <= content) return {inset, topMargin, width - inset, stripHeight};
  return {width / 2 - content / 2, topMargin, content, stripHeight};
}

int64_t KPSlidingStrip::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return itemCount();
}

std::shared_ptr<ui::CollectionViewCell> KPSlidingStrip::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  auto dequeued = view.dequeueReusableCellWithReuseIdentifierForIndexPath(
      KPSlidingStripCell::kReuseIdentifier, indexPath);
  const auto cell = std::dynamic_pointer_cast<KPSlidingStripCell>(dequeued);
  const auto source = delegate();
  if (!cell || !source) return dequeued;
  const auto [name, icon] = source->item(indexPath.item, level_);
  cell->label()->setText(name);
  // An unknown image name sets an empty image, so a reused cell does not keep its former icon.
  cell->imageView()->setImage(oZUtility::imageNamed(icon).value_or(plat::graphics::Image{}));
  cell->imageView()->setTemplate(true);
  // Set on each cell served, whether it glows or not, because a reused cell may still carry the
  // glow of another item. An index of -1 matches no item.
  cell->setShowGlowAnimation(source->glowIndex(level_) == indexPath.item);
  return cell;
}

void KPSlidingStrip::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const IndexPath& indexPath) {
  if (const auto source = delegate()) source->didSelect(indexPath.item, level_);
}

void KPSlidingStrip::collectionViewDidDeselectItemAtIndexPath(ui::CollectionView&,
                                                              const IndexPath& indexPath) {
  if (const auto source = delegate()) source->didDeselect(indexPath.item, level_);
}

void KPSlidingStrip::push(const std::shared_ptr<KPSlidingStripDelegate>& delegate) {
  if (pushedStrip_) {
    pushedStrip_->push(delegate);
    return;
  }
  const Rect own = bounds();
  const double width = own.width();
  const double height = own.height();
  const Rect row = collectionView_ ? collectionView_->frame() : Rect{};
  // The child starts a quarter of the width to the right, at 93.75 for a width of 375, and slides
  // to 0.
  auto child = ui::View::make<KPSlidingStrip>(level_ + 1, Rect{width / 4, 0, width, height});
  pushedStrip_ = child;
  child->parentStrip_ = std::static_pointer_cast<KPSlidingStrip>(shared_from_this());
  // The delegate must be in place before the child is laid out or given its final frame below, or
  // its row would not be built then.
  child->setDelegate(delegate);
  child->setAlpha(0);
  addSubview(child);
  const auto ownRow = collectionView_;
  ui::ViewAnimator::animateWithDuration(kSlideDuration, [&] {
    child->setFrame({0, 0, width, height});
    child->setAlpha(1);
    if (ownRow) {
      ownRow->setFrame({-row.width() / 4, 0, row.width(), row.height()});
      ownRow->setAlpha(0);
    }
  });
}

void KPSlidingStrip::back() {
  if (const auto parent = parentStrip()) parent->pop();
}

// Removes this strip's direct child together with anything pushed on that child. Unlike push it
// does not walk to the deepest strip, and it does nothing when no child shows.
void KPSlidingStrip::pop() {
  const auto child = pushedStrip_;
  if (!child) return;
  const double width = bounds().width();
  const double height = bounds().height();
  // Computed anew from the present count and bounds, since push moved the row away and either may
  // have changed meanwhile.
  const Rect rowFrame = collectionViewFrame();
  if (const auto source = delegate()) source->willGoBack();
  const auto ownRow = collectionView_;
  // The completion keeps the child alive until it is removed but holds this strip weakly, so a
  // running slide does not prolong the strip's life.
  const std::weak_ptr<KPSlidingStrip> weakSelf = std::static_pointer_cast<KPSlidingStrip>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kSlideDuration,
      [&] {
        child->setFrame({width / 4, 0, width, height});
        child->setAlpha(0);
        if (ownRow) {
          ownRow->setFrame(rowFrame);
          ownRow->setAlpha(1);
        }
      },
      [weakSelf, child](bool) {
        child->removeFromSuperview();
        child->parentStrip_.reset();
        const auto self = weakSelf.lock();
        if (!self) return;
        // A second pop during the same slide brings a second completion; the comparison keeps it
        // from dropping a child pushed in between.
        if (self->pushedStrip_ == child) self->pushedStrip_.reset();
        // The old selection is cleared before configure, which sets the level's selection anew;
        // the reverse order would wipe what the delegate just chose.
        self->deselectAll();
        const auto source = self->delegate();
        if (!source) return;
        if (self->collectionView_) source->configure(*self->collectionView_, self->level_);
        source->didGoBack();
      });
}

void KPSlidingStrip::deselectAll() {
  if (collectionView_) deselectAllRowItems(*collectionView_, false);
}

// The new orientation is recorded even before the row exists. A repeated value returns early, so
// the cells are not animated for nothing.
void KPSlidingStrip::changeOrientationTo(int64_t orientation) {
  if (orientation == currentOrientation_) return;
  currentOrientation_ = orientation;
  if (collectionView_)
    turnRowCells<KPSlidingStripCell>(*collectionView_, itemCount(), orientation, kOrientationDuration);
}
