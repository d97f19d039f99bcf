#pragma once

// A preset strip (KPAdjustPresetStrip) of one class of cells that follow the
// device orientation: the panel attaches it with its cell class, serves the
// strip's cells through cellForItem, which turns each cell to the panel's
// orientation after the panel has filled it, and hands orientation changes
// to turnCellsTo, which turns the visible cells in one animation. Items
// are a fixed fraction of the strip's width. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "adjust/KPAdjustPresetStrip.h"

namespace plat::ui {
struct IndexPath;
}

class KPTurningPresetStrip : public KPAdjustPresetStrip {
 public:
  using CellTurner = std::function<void(plat::ui::CollectionViewCell& cell, int64_t orientation)>;

  // Attaches `panel` (KPAdjustPresetStrip::attach) with cells of class Cell
  // made by `make`, kept under Cell::kReuseIdentifier and turned by
  // Cell::setOrientation, and lays `visibleItems` out across the strip,
  // `lineSpacing` apart.
  template <class Cell, class Panel>
  void attachCells(const std::shared_ptr<Panel>& panel, CellFactory make, int visibleItems,
                   double lineSpacing) {
    attach(panel, std::move(make), Cell::kReuseIdentifier);
    arrange(
        Cell::kReuseIdentifier,
        [](plat::ui::CollectionViewCell& cell, int64_t orientation) {
          if (auto* const turning = dynamic_cast<Cell*>(&cell)) turning->setOrientation(orientation);
        },
        visibleItems, lineSpacing);
  }

  // Whether `view` is this strip.
  bool shows(const plat::ui::CollectionView& view) const;
  // Items the given fraction of the strip's width again, after a layout.
  void fitItems();
  // Turns the visible cells to `orientation` over `duration` seconds.
  void turnCellsTo(int64_t orientation, double duration) const;

  // A strip cell for `indexPath`: filled by `fill` when it is a Cell, then
  // turned to `orientation`.
  template <class Cell>
  std::shared_ptr<plat::ui::CollectionViewCell> cellForItem(plat::ui::CollectionView& view,
                                                            const plat::ui::IndexPath& indexPath,
                                                            int64_t orientation,
                                                            const std::function<void(Cell&)>& fill) const {
    auto cell = dequeueCell(view, indexPath);
    if (auto* const typed = dynamic_cast<Cell*>(cell.get())) {
      fill(*typed);
      typed->setOrientation(orientation);
    }
    return cell;
  }

 private:
  void arrange(std::string reuseIdentifier, CellTurner turn, int visibleItems, double lineSpacing);
  std::shared_ptr<plat::ui::CollectionViewCell> dequeueCell(plat::ui::CollectionView& view,
                                                            const plat::ui::IndexPath& indexPath) const;

  std::string reuseIdentifier_;
  CellTurner turn_;
  int visibleItems_ = 1;
};
