#pragma once

// One saved mask of the mask library grid: its icon over the checkerboard,
// the cover while the cell is selected and, while the class-wide flag is on,
// a tick in the bottom-right corner of selected cells.

#include <cstdint>
#include <memory>

#include "uikit/KPThumbnailGridCell.h"

class KPMaskGridCell : public KPThumbnailGridCell {
 public:
  // Whether selected cells show the tick, for every cell.
  static void showTickMaskOnSelectedCell(bool show);
  static bool showsTickOnSelectedCell();

  void bind(int32_t maskIndex) { maskIndex_ = maskIndex; }
  int32_t maskIndex() const { return maskIndex_; }

  const std::shared_ptr<plat::ui::Button>& selectedButton() const { return selectedButton_; }

  void setSelected(bool selected) override;

 protected:
  explicit KPMaskGridCell(plat::Rect frame = {});
  void didMake() override;

 private:
  std::shared_ptr<plat::ui::Button> selectedButton_;
  int32_t maskIndex_ = -1;
};
