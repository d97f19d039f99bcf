#pragma once

// The one row of strip cells (KPBottomStripCell) that the tool section's home
// bar and the filter panel show: `count` items sharing the row's width, each
// width / (count + 0.1) wide and as high as the row, 1 point apart, with an
// inset of 1 at either end, scrolling sideways without an indicator. Cells
// are made at the item size of the moment. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kova/panels/BottomStripItem.h"
#include "kova/panels/CollectionViewOwner.h"
#include "platform/graphics/Geometry.h"

namespace plat::ui {
class CollectionView;
class CollectionViewCell;
class CollectionViewFlowLayout;
struct IndexPath;
}  // namespace plat::ui

class KPBottomStripCell;

// A row of this frame, stretching with its container's width.
std::shared_ptr<plat::ui::CollectionView> makeBottomStripRow(plat::Rect frame);
plat::Size bottomStripItemSize(const plat::ui::CollectionView& row, size_t count);
// A fresh layout for the row's present width.
std::shared_ptr<plat::ui::CollectionViewFlowLayout> makeBottomStripLayout(const plat::ui::CollectionView& row,
                                                                          size_t count);
// Registers the cell, clears the background and installs a fresh layout.
std::shared_ptr<plat::ui::CollectionViewFlowLayout> installBottomStripRow(plat::ui::CollectionView& row,
                                                                          size_t count);
// `owner` serves the row; answers the installed layout.
template <class Owner>
std::shared_ptr<plat::ui::CollectionViewFlowLayout> prepareBottomStripRow(plat::ui::CollectionView& row,
                                                                          const std::shared_ptr<Owner>& owner,
                                                                          size_t count) {
  serveCollectionView(row, owner);
  return installBottomStripRow(row, count);
}
// Fits the items to the row's present width.
void resizeBottomStripItems(const plat::ui::CollectionView& row, plat::ui::CollectionViewFlowLayout& layout,
                            size_t count);
// A cell showing the item at `indexPath` of `items`, its icon turned to `orientation`.
std::shared_ptr<plat::ui::CollectionViewCell> bottomStripCell(plat::ui::CollectionView& row,
                                                              const plat::ui::IndexPath& indexPath,
                                                              const std::vector<BottomStripItem>& items,
                                                              int64_t orientation);
// Turns the icons of the cells on screen, animated over `duration`.
void turnBottomStripCells(plat::ui::CollectionView& row, size_t count, int64_t orientation, double duration);
