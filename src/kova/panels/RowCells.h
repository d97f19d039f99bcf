#pragma once

// What the rows of icon cells in the second interface's bars, strips and
// sheets do alike with the cells they show: turn every cell on screen to the
// device's orientation in one animation, and clear the selection. Main
// thread only.

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewAnimator.h"

// Turns the icons of the cells on screen among the first `count` items of
// `section`; `Cell` is the row's cell class.
template <class Cell>
void turnShownCells(plat::ui::CollectionView& row, int64_t section, int64_t count, int64_t orientation) {
  for (int64_t item = 0; item < count; ++item) {
    const auto cell = std::dynamic_pointer_cast<Cell>(
        row.cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(item, section)));
    if (cell) cell->setOrientation(orientation);
  }
}

// The same for a row of one section, animated over `duration`.
template <class Cell>
void turnRowCells(plat::ui::CollectionView& row, int64_t count, int64_t orientation, double duration) {
  plat::ui::ViewAnimator::animateWithDuration(duration,
                                              [&] { turnShownCells<Cell>(row, 0, count, orientation); });
}

inline void deselectAllRowItems(plat::ui::CollectionView& row, bool animated) {
  for (const auto& indexPath : row.indexPathsForSelectedItems())
    row.deselectItemAtIndexPathAnimated(indexPath, animated);
}
