/*
 * Shows tool categories in a strip and opens at most one of them, with its features inserted as
 * extra cells right behind it. Everything lies in one flat section, so mExpandIndex (-1 when
 * closed) and mExpandedItems decide whether an item is a category or a feature and how far indices
 * shift. A tap goes to expandAtIndex or to launchFeatureAtIndexPath, which hands the feature to
 * the delegate. Both fields must be changed before a batch update, because the strip asks for the
 * new item count during it.
 */
#include "features/KPToolsBottomStrip.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/KPToolsBottomStripDelegate.h"
#include "features/oZEditFeature.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPEditToolCell.h"

using plat::Rect;
using plat::Size;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

constexpr size_t kShortName = 6;

// Names are measured as the interface text system counts them.
size_t utf16Length(const std::string& text) {
  size_t units = 0;
  for (const unsigned char byte : text) {
    // Continuation bytes add nothing, and a four-byte sequence counts as the two units of a
    // surrogate pair: "é" (C3 A9) gives 1, a character whose first byte is F0 gives 2.
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace

// With an item width of 80, a name of length 5 gets 0.75 * 80 = 60, one of 12 gets 14 * 80 / 14 =
// 80 and one of 19 gets 120.
double KPToolsBottomStrip::featureCellWidth(size_t length, double itemWidth) {
  if (length <= kShortName) return 0.75 * itemWidth;
  return static_cast<double>(length + 2) * itemWidth / 14.0;
}

// Both ends are included, and a `to` below `from` gives an empty list: category 2 without features
// asks for 3 to 2.
std::vector<IndexPath> KPToolsBottomStrip::getIndexPathsFromTo(int64_t from, int64_t to) {
  std::vector<IndexPath> paths;
  for (int64_t item = from; item <= to; ++item) paths.push_back(IndexPath::forItemInSection(item, 0));
  return paths;
}

void KPToolsBottomStrip::loadView() {
  std::weak_ptr<KPToolsBottomStrip> weakSelf =
      std::static_pointer_cast<KPToolsBottomStrip>(shared_from_this());
  loadStripView([weakSelf] {
    if (auto self = weakSelf.lock()) self->viewWillLayoutSubviews();
  });
}

void KPToolsBottomStrip::viewDidLoad() {
  KPPageBottomStrip::viewDidLoad();
  const auto self = std::static_pointer_cast<KPToolsBottomStrip>(shared_from_this());
  registerStripCell([](Rect frame) { return ui::View::make<KPEditToolCell>(frame); },
                    KPEditToolCell::kReuseIdentifier);
  attachStrip(self);
  mExpandIndex = -1;

  const auto appData = oZAppData::getAppData();
  // The order must match mToolNames and mIconNames below, as one category index reads all three. A
  // null list becomes an empty one so that the categories behind it keep their index.
  for (const auto& list : {appData->adjustFeatures(), appData->toolFeatures(), appData->distortFeatures(),
                           appData->drawFeatures(), appData->effectFeatures()}) {
    mToolDetails.push_back(list ? *list : oZFeatureCatalogue::Features{});
  }
  mToolNames = {L("Adjust"), L("Tools"), L("Distort"), L("Brush"), L("Effects")};
  mIconNames = {"editorCatagoryAdjust", "editorCatagoryTools", "editorCatagoryDistort", "editorCatagoryBrush",
                "editorCatagoryEffects"};
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  mCurrentOrientation = appData->currentOrientation();
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPToolsBottomStrip::getLayout() {
  return makeStripLayout();
}

void KPToolsBottomStrip::viewWillLayoutSubviews() {
  // The width is divided by the category count alone, so opened features make the content wider
  // than the strip.
  setItemWidth(view()->bounds().size.width / kCategoryCount);
}

// With category 1 open and 3 features, items 2 to 4 are features; 0, 1 and 5 onwards are
// categories.
bool KPToolsBottomStrip::isCategoryItem(int64_t item) const {
  return mExpandIndex < 0 || item <= mExpandIndex || item > mExpandIndex + mExpandedItems;
}

// Takes out the open features in front: in a strip with category 1 open and 3 features, item 5 is
// category 2. Pass category items only, since a feature item comes back unchanged.
int64_t KPToolsBottomStrip::categoryForItem(int64_t item) const {
  return mExpandIndex >= 0 && item > mExpandIndex + mExpandedItems ? item - mExpandedItems : item;
}

int64_t KPToolsBottomStrip::featureCount(int64_t category) const {
  if (category < 0 || category >= static_cast<int64_t>(mToolDetails.size())) return 0;
  return static_cast<int64_t>(mToolDetails[static_cast<size_t>(category)].size());
}

// With category 1 open, item 3 is feature 3 - 1 - 1 = 1. A closed strip gives 0 as well, so
// callers check mExpandIndex or isCategoryItem first.
int64_t KPToolsBottomStrip::featureIndexForIndexPath(const IndexPath& indexPath) const {
  return mExpandIndex < 0 ? 0 : indexPath.item - mExpandIndex - 1;
}

int64_t KPToolsBottomStrip::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return kCategoryCount + (mExpandIndex >= 0 ? mExpandedItems : 0);
}

std::shared_ptr<ui::CollectionViewCell> KPToolsBottomStrip::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPEditToolCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPEditToolCell::kReuseIdentifier, indexPath));
  if (!cell) {
    plat::reportInvariant("KPToolsBottomStrip::cellForItem", "the strip's cell class is not registered");
    return nullptr;
  }
  if (isCategoryItem(indexPath.item)) {
    const auto category = static_cast<size_t>(categoryForItem(indexPath.item));
    cell->label()->setText(mToolNames.at(category));
    if (auto image = oZUtility::imageNamed(mIconNames.at(category))) cell->imageView()->setImage(*image);
    // Both kinds of item share one reused cell class, so each branch sets the template and
    // expanded flags the other may have left.
    cell->imageView()->setTemplate(true);
    cell->setExpandedCell(false);
  } else {
    const auto& feature = *mToolDetails[static_cast<size_t>(mExpandIndex)]
                                       [static_cast<size_t>(featureIndexForIndexPath(indexPath))];
    // A reused cell must not keep the icon of the record it showed before.
    const auto image = oZUtility::imageNamed(feature.icon());
    if (!image)
      plat::logError("KPToolsBottomStrip: no icon \"{}\" for \"{}\"", feature.icon(), feature.name());
    cell->imageView()->setImage(image.value_or(plat::graphics::Image{}));
    cell->imageView()->setTemplate(false);
    cell->label()->setText(feature.name());
    cell->setExpandedCell(true);
  }
  cell->setOrientation(mCurrentOrientation);
  return cell;
}

std::optional<Size> KPToolsBottomStrip::collectionViewLayoutSizeForItemAtIndexPath(
    ui::CollectionView&, ui::CollectionViewLayout&, const IndexPath& indexPath) {
  const Size item = mFlowLayout ? mFlowLayout->itemSize() : Size{};
  if (isCategoryItem(indexPath.item)) return item;
  const auto& feature = *mToolDetails[static_cast<size_t>(mExpandIndex)]
                                     [static_cast<size_t>(featureIndexForIndexPath(indexPath))];
  return Size{featureCellWidth(utf16Length(feature.name()), item.width), item.height};
}

void KPToolsBottomStrip::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                const IndexPath& indexPath) {
  if (isCategoryItem(indexPath.item)) {
    expandAtIndex(indexPath.item);
  } else {
    launchFeatureAtIndexPath(indexPath);
  }
  // The delegate may have collapsed the strip during a launch, so mExpandIndex is tested again
  // before the count is refreshed.
  if (mExpandIndex >= 0) mExpandedItems = featureCount(mExpandIndex);
}

void KPToolsBottomStrip::launchFeatureAtIndexPath(const IndexPath& indexPath) {
  if (mExpandIndex < 0) return;
  const auto& features = mToolDetails[static_cast<size_t>(mExpandIndex)];
  const auto index = featureIndexForIndexPath(indexPath);
  if (index < 0 || index >= static_cast<int64_t>(features.size())) return;
  // The record is copied: the delegate may start a feature that outlives a
  // catalogue rebuild.
  const oZEditFeature feature = *features[static_cast<size_t>(index)];
  if (const auto target = delegate()) target->bottomStripFeatureSelected(feature);
}

void KPToolsBottomStrip::scrollToCentre(const IndexPath& indexPath) {
  if (const auto strip = collectionView())
    strip->scrollToItemAtIndexPathAtScrollPositionAnimated(indexPath, ui::ScrollPositionCenteredHorizontally,
                                                           true);
}

void KPToolsBottomStrip::expandAtIndex(int64_t index) {
  const auto strip = collectionView();
  if (!strip) return;
  const int64_t expanded = mExpandIndex;
  std::vector<IndexPath> old;
  if (expanded >= 0) old = getIndexPathsFromTo(expanded + 1, expanded + featureCount(expanded));
  int64_t category = index;
  // A position behind the open category still counts its features: item 5 with 3 features open
  // becomes category 2. A position in front needs no correction.
  if (!old.empty() && expanded < index) category = index - static_cast<int64_t>(old.size());

  std::weak_ptr<KPToolsBottomStrip> weak = std::static_pointer_cast<KPToolsBottomStrip>(shared_from_this());
  if (expanded == index) {
    strip->deselectItemAtIndexPathAnimated(IndexPath::forItemInSection(index, 0), true);
    // `old` was worked out while the category was still open; from here on the item count is the
    // closed one, which the strip checks against its old count less the deletions.
    mExpandedItems = 0;
    mExpandIndex = -1;
    // The update block runs inside the call and may refer to locals; the completion can run later,
    // so it holds a copied index and a weak pointer.
    strip->performBatchUpdatesCompletion([&] { strip->deleteItemsAtIndexPaths(old); },
                                         [weak, index](bool) {
                                           if (auto self = weak.lock())
                                             self->scrollToCentre(IndexPath::forItemInSection(index, 0));
                                         });
    return;
  }
  mExpandIndex = category;
  const auto added = getIndexPathsFromTo(category + 1, category + featureCount(category));
  mExpandedItems = static_cast<int64_t>(added.size());
  strip->performBatchUpdatesCompletion(
      [&] {
        // Deletions use positions from before the update, insertions those after it. Going from
        // category 1 with 3 features to category 2 with 4 deletes 2 to 4 and inserts 3 to 6.
        if (!old.empty()) strip->deleteItemsAtIndexPaths(old);
        strip->insertItemsAtIndexPaths(added);
      },
      [weak, first = added.empty() ? IndexPath::forItemInSection(category, 0) : added.front()](bool) {
        // For a category without features, `first` is the category's own cell.
        if (auto self = weak.lock()) self->scrollToCentre(first);
      });
}

// Closes without animation and returns to the first category. The selection isn't touched; shrink
// clears it.
void KPToolsBottomStrip::collapseAllFeatures() {
  const auto strip = collectionView();
  if (mExpandIndex < 0 || !strip) return;
  const auto old = getIndexPathsFromTo(mExpandIndex + 1, mExpandIndex + mExpandedItems);
  mExpandedItems = 0;
  mExpandIndex = -1;
  ui::ViewAnimator::performWithoutAnimation([&] {
    strip->performBatchUpdatesCompletion([&] { strip->deleteItemsAtIndexPaths(old); });
    strip->scrollToItemAtIndexPathAtScrollPositionAnimated(IndexPath::forItemInSection(0, 0),
                                                           ui::ScrollPositionLeft, false);
  });
}

void KPToolsBottomStrip::shrink() {
  if (mExpandIndex < 0) return;
  // Saved first because collapseAllFeatures resets mExpandIndex. The position still holds
  // afterwards, since the removed features were all behind it.
  const auto category = IndexPath::forItemInSection(mExpandIndex, 0);
  collapseAllFeatures();
  if (const auto strip = collectionView()) strip->deselectItemAtIndexPathAnimated(category, false);
}

// Selecting in code doesn't run the selection handler, which would close the category again
// through expandAtIndex.
void KPToolsBottomStrip::selectExpandingCell() {
  const auto strip = collectionView();
  if (mExpandIndex < 0 || !strip) return;
  strip->selectItemAtIndexPathAnimatedScrollPosition(IndexPath::forItemInSection(mExpandIndex, 0), true,
                                                     ui::ScrollPositionNone);
}

void KPToolsBottomStrip::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Stored before the strip is looked up, so that cells made later get the new orientation even if
  // there is no strip yet.
  mCurrentOrientation = orientation;
  const auto strip = collectionView();
  if (!strip) return;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [&] {
    const int64_t count = strip->numberOfItemsInSection(0);
    for (int64_t item = 0; item < count; ++item) {
      // Items without a cell on screen yield null and are skipped; they take mCurrentOrientation
      // when their cell is made.
      if (auto cell = std::dynamic_pointer_cast<KPEditToolCell>(
              strip->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0))))
        cell->setOrientation(orientation);
    }
  });
}
