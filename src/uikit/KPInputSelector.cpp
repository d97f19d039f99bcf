/*
 * Runs a strip of image sources as its own data source and delegate. Loading filters the source
 * table by the host's bit set into parallel lists of icons, captions and type bits, and a strip
 * position indexes all three. Taps and calls from the host both go through selectIndex(), which
 * moves the mark, but only a tap reaches the delegate. Item sizes come from getLayout() at load
 * and, on tablets, again at each layout pass.
 */
#include "uikit/KPInputSelector.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPInputSelectorCell.h"

using plat::Rect;
using plat::Size;
using plat::ui::CollectionView;
using plat::ui::IndexPath;
using plat::ui::View;

namespace {

// The bit is both the flag the host sets and the value the delegate receives; the caption is the
// key passed to L().
struct Source {
  uint64_t bit;
  const char* icon;
  const char* caption;
};

// The table order is the strip order. With input types 5 the strip shows Photos and Mask lib, and
// mInputTypes_ starts with 1, 4.
constexpr Source kSources[KPInputSelector::kSourceCount] = {
    {1, "inputPhotos", "Photos"},     {2, "inputSearch", "Stock"},      {4, "inputMaskLib", "Mask lib"},
    {8, "inputTypeColors", "Colors"}, {16, "inputPasteboard", "Paste"}, {32, "inputSessions", "Sessions"},
};

constexpr double kOrientationDuration = 0.3;

}  // namespace

KPInputSelector::~KPInputSelector() {
  // A raw pointer is passed because shared_from_this() no longer works once destruction has begun.
  oZAppData::getAppData()->unregisterAutorotateObject(this);
}

void KPInputSelector::loadView() {
  auto root = View::make<plat::ui::LayoutCallbackView>([this] { viewWillLayoutSubviews(); });
  strip_ = View::make<CollectionView>(root->bounds(), std::make_shared<plat::ui::CollectionViewFlowLayout>());
  strip_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  root->addSubview(strip_);
  collectionView_ = strip_;
  setView(root);
}

void KPInputSelector::viewDidLoad() {
  ViewController::viewDidLoad();
  // Lies beyond every possible position, so the first selectIndex() finds nothing to unmark and a
  // first tap on position 0 counts as a change.
  mCurrentCatagory_ = kNothingMarked;
  selectedType_ = 1;
  mIconNames_.clear();
  mToolNames_.clear();
  mInputTypes_.fill(0);
  for (const auto& source : kSources) {
    if ((inputTypes_ & source.bit) == 0) continue;
    // Must run before the icon is appended: the list's size is still the position being filled.
    // The array has one slot per table entry, so the index stays in range.
    mInputTypes_[mIconNames_.size()] = source.bit;
    mIconNames_.emplace_back(source.icon);
    mToolNames_.push_back(L(source.caption));
  }

  auto strip = collectionView();
  if (!strip) {
    plat::logError("KPInputSelector: the view has no strip");
    return;
  }
  auto self = std::static_pointer_cast<KPInputSelector>(shared_from_this());
  // This controller owns the strip, which keeps the factory; a strong capture would form a cycle
  // and neither would be freed.
  std::weak_ptr<KPInputSelector> weakSelf = self;
  strip->registerCellFactoryForReuseIdentifier(
      [weakSelf] {
        // Cells are built for the size they are made with.
        const auto owner = weakSelf.lock();
        const Size size = owner && owner->mFlowLayout_ ? owner->mFlowLayout_->itemSize() : Size{};
        return View::make<KPInputSelectorCell>(Rect{{0, 0}, size});
      },
      KPInputSelectorCell::kReuseIdentifier);
  view()->setBackgroundColor(plat::graphics::Color::clear());
  strip->setBackgroundColor(plat::graphics::Color::clear());
  strip->setDelegate(self);
  strip->setDataSource(self);
  strip->setShowsHorizontalScrollIndicator(false);
  strip->setAllowsMultipleSelection(false);

  strip->collectionViewLayout()->invalidateLayout();
  // getLayout() also sets mFlowLayout_, which the cell factory and viewWillLayoutSubviews() read;
  // layout passes before this point return early.
  plat::ui::ViewAnimator::performWithoutAnimation([&] { strip->setCollectionViewLayout(getLayout()); });

  const auto state = oZAppData::getAppData();
  state->registerAutorotateObject(self);
  // Cells created from now on start in this orientation, and changeOrientationTo() compares
  // against it.
  mCurrentOrientation_ = state->currentOrientation();
}

std::optional<double> KPInputSelector::itemWidthFor(double width) const {
  if (shownCount() == 0) {
    plat::logError("KPInputSelector: input types {:#x} name none of the sources; the strip stays empty",
                   inputTypes_);
    return std::nullopt;
  }
  // With a width of 375, a cancel button and four sources, each item gets (375 - 55) / 4 = 80. The
  // check above keeps the divisor from being zero.
  return (width - (showCancelButton_ ? kCancelButtonWidth : 0)) / static_cast<double>(shownCount());
}

// Makes a fresh layout on each call and keeps it in mFlowLayout_, but does not install it; the
// caller has to hand it to the strip, or later size changes go to a layout that is not in use.
std::shared_ptr<plat::ui::CollectionViewFlowLayout> KPInputSelector::getLayout() {
  mFlowLayout_ = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  mFlowLayout_->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  mFlowLayout_->setMinimumInteritemSpacing(1);
  mFlowLayout_->setMinimumLineSpacing(1);
  mFlowLayout_->setSectionInset({0, 1, 0, 1});
  const auto top = oZUtility::topMostController();
  if (!top) plat::logWarning("KPInputSelector: no top-most screen; the strip shares its own width");
  const double width = top ? top->view()->bounds().size.width : view()->bounds().size.width;
  const double height = collectionView() ? collectionView()->bounds().size.height : 0;
  mFlowLayout_->setItemSize({itemWidthFor(width).value_or(0), height});
  return mFlowLayout_;
}

void KPInputSelector::viewWillLayoutSubviews() {
  // Phones keep the size getLayout() computed from the top-most screen; elsewhere the items follow
  // this view's own width.
  if (oZCommon::isInterfaceiPhone() || !mFlowLayout_) return;
  const auto strip = collectionView();
  const auto width = itemWidthFor(view()->bounds().size.width);
  if (!strip || !width) return;
  mFlowLayout_->setItemSize({*width, strip->bounds().size.height});
  mFlowLayout_->invalidateLayout();
}

int64_t KPInputSelector::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return shownCount();
}

std::shared_ptr<plat::ui::CollectionViewCell> KPInputSelector::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPInputSelectorCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPInputSelectorCell::kReuseIdentifier,
                                                                        indexPath));
  // The cell returned here may be null if the dequeued one had another type. The range check
  // protects the list accesses below.
  if (!cell || indexPath.item < 0 || indexPath.item >= shownCount()) {
    plat::logError("KPInputSelector: no cell for item {}", indexPath.item);
    return cell;
  }
  const auto item = static_cast<size_t>(indexPath.item);
  cell->imageView()->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  cell->label()->setText(mToolNames_[item]);
  if (auto icon = oZUtility::imageNamed(mIconNames_[item])) {
    cell->imageView()->setImage(*icon);
  } else {
    plat::logWarning("KPInputSelector: no resource image \"{}\"", mIconNames_[item]);
  }
  cell->imageView()->setTemplate(true);
  // Dequeued cells may still carry another item's state, so all of it is written again. Collapsing
  // comes before selecting because selection paints the base over the expanded look.
  cell->setExpandedCell(false);
  cell->setSelected(indexPath.item == mCurrentCatagory_);
  cell->setOrientation(mCurrentOrientation_);
  return cell;
}

void KPInputSelector::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) {
  // A tap on the marked position is dropped, so the delegate hears of a source once until the mark
  // moves or is cleared.
  if (indexPath.item == mCurrentCatagory_ || indexPath.item < 0 || indexPath.item >= shownCount()) return;
  selectIndex(indexPath.item);
  // With Photos and Mask lib shown, a tap on the second sends 4 here and stores 2 below. During
  // this call selectedType() still gives the earlier value.
  if (auto d = delegate()) d->selectInputType(mInputTypes_[static_cast<size_t>(indexPath.item)]);
  selectedType_ = static_cast<uint64_t>(indexPath.item) + 1;
}

void KPInputSelector::markCell(int64_t index, bool selected) {
  const auto strip = collectionView();
  // The range check also absorbs the two "nothing marked" values, 1000 and -1, so callers can pass
  // the current position unchecked.
  if (!strip || index < 0 || index >= shownCount()) return;
  // The strip's own selection follows, so that a cell shown again keeps
  // the look.
  if (selected) {
    strip->selectItemAtIndexPathAnimatedScrollPosition(IndexPath{0, index}, false,
                                                       plat::ui::ScrollPositionNone);
  } else {
    strip->deselectItemAtIndexPathAnimated(IndexPath{0, index}, false);
  }
}

// The old mark is cleared before the new position is stored, since markCell() needs the old one.
// An index outside the strip is stored too but marks nothing. selectedType_ is left alone.
void KPInputSelector::selectIndex(int64_t index) {
  markCell(mCurrentCatagory_, false);
  mCurrentCatagory_ = index;
  markCell(index, true);
}

void KPInputSelector::selectType(uint64_t type) {
  // The search stops at the shown count because the slots after it hold 0; a type of 0 therefore
  // matches nothing. A combination of bits does not match either, and the current mark then stays.
  for (int64_t position = 0; position < shownCount(); ++position) {
    if (mInputTypes_[static_cast<size_t>(position)] == type) {
      selectIndex(position);
      return;
    }
  }
}

void KPInputSelector::deselectAll() {
  if (const auto strip = collectionView()) {
    // Clears the look of the cells on screen directly, then the strip's own selection, so cells
    // shown later come back unselected as well.
    for (const auto& cell : strip->visibleCells()) cell->setSelected(false);
    for (const auto& path : strip->indexPathsForSelectedItems())
      strip->deselectItemAtIndexPathAnimated(path, false);
  }
  // Matches no position, so the next tap on any source is reported, including the one just
  // cleared.
  mCurrentCatagory_ = -1;
}

void KPInputSelector::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation_) return;
  // Stored before the strip is looked up, so cells created later get the new orientation even if
  // there is no strip now. Only the visible cells need turning below.
  mCurrentOrientation_ = orientation;
  const auto strip = collectionView();
  if (!strip) return;
  plat::ui::ViewAnimator::animateWithDuration(kOrientationDuration, [strip, orientation] {
    for (const auto& cell : strip->visibleCells()) {
      if (auto stripCell = std::dynamic_pointer_cast<KPStripCell>(cell))
        stripCell->setOrientation(orientation);
    }
  });
}
