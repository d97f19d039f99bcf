/*
 * Lays out and fills a row of equally wide cells. A row starts with a placeholder layout;
 * installBottomStripRow registers the cell factory and swaps in the real layout, after which
 * bottomStripCell can dequeue and fill cells. Item sizes are fixed numbers taken from the row's
 * bounds, so a change of width needs resizeBottomStripItems with the installed layout and the same
 * count.
 */
#include "kova/panels/BottomStripRow.h"

#include "core/oZUtility.h"
#include "kova/panels/RowCells.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"

using plat::Rect;
using plat::Size;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

// The spare tenth of an item pays for gaps and insets. Five items in 375 points are 375 / 5.1 =
// 73.5 wide and leave 7.4 points for four gaps and two insets, 6 in all; below 306 points five
// items no longer fit and the row scrolls.
constexpr double kExtraSlot = 0.1;

}  // namespace

std::shared_ptr<ui::CollectionView> makeBottomStripRow(Rect frame) {
  auto row = ui::View::make<ui::CollectionView>(frame, std::make_shared<ui::CollectionViewFlowLayout>());
  row->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
  return row;
}

// A count of zero divides by 0.1 and gives an item ten times the row's width, not a division by
// zero.
Size bottomStripItemSize(const ui::CollectionView& row, size_t count) {
  const Size size = row.bounds().size;
  return {size.width / (static_cast<double>(count) + kExtraSlot), size.height};
}

std::shared_ptr<ui::CollectionViewFlowLayout> makeBottomStripLayout(const ui::CollectionView& row,
                                                                    size_t count) {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setMinimumInteritemSpacing(1);
  layout->setMinimumLineSpacing(1);
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setSectionInset({0, 1, 0, 1});
  layout->setItemSize(bottomStripItemSize(row, count));
  return layout;
}

std::shared_ptr<ui::CollectionViewFlowLayout> installBottomStripRow(ui::CollectionView& row, size_t count) {
  // The row keeps this factory, so a strong pointer in it would make the row own itself. The row
  // must already be held by a shared_ptr here.
  const std::weak_ptr<ui::CollectionView> weakRow =
      std::static_pointer_cast<ui::CollectionView>(row.shared_from_this());
  row.registerCellFactoryForReuseIdentifier(
      [weakRow, count]() -> std::shared_ptr<ui::CollectionViewCell> {
        const auto shown = weakRow.lock();
        return ui::View::make<KPBottomStripCell>(
            Rect{{0, 0}, shown ? bottomStripItemSize(*shown, count) : Size{}});
      },
      KPBottomStripCell::kReuseIdentifier);
  row.setBackgroundColor(plat::graphics::Color::clear());
  row.setShowsHorizontalScrollIndicator(false);
  row.collectionViewLayout()->invalidateLayout();
  auto layout = makeBottomStripLayout(row, count);
  // With animation off, cells do not glide to their new places when this runs inside an animation.
  ui::ViewAnimator::performWithoutAnimation([&] { row.setCollectionViewLayout(layout); });
  row.setShowsHorizontalScrollIndicator(false);
  return layout;
}

void resizeBottomStripItems(const ui::CollectionView& row, ui::CollectionViewFlowLayout& layout,
                            size_t count) {
  layout.setItemSize(bottomStripItemSize(row, count));
  layout.invalidateLayout();
}

std::shared_ptr<ui::CollectionViewCell> bottomStripCell(ui::CollectionView& row, const IndexPath& indexPath,
                                                        const std::vector<BottomStripItem>& items,
                                                        int64_t orientation) {
  auto dequeued =
      row.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBottomStripCell::kReuseIdentifier, indexPath);
  const auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(dequeued);
  // An index outside `items` still gets a cell, handed back as dequeued with its text and icon
  // untouched.
  if (!cell || indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= items.size()) return dequeued;
  const auto& item = items[static_cast<size_t>(indexPath.item)];
  cell->label()->setText(item.name);
  // A missing icon sets an empty image, so a reused cell does not go on showing its former one.
  cell->imageView()->setImage(oZUtility::imageNamed(item.icon).value_or(plat::graphics::Image{}));
  cell->imageView()->setTemplate(true);
  cell->setExpandedCell(false);
  cell->setOrientation(orientation);
  return dequeued;
}

void turnBottomStripCells(ui::CollectionView& row, size_t count, int64_t orientation, double duration) {
  turnRowCells<KPBottomStripCell>(row, static_cast<int64_t>(count), orientation, duration);
}
