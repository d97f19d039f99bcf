#pragma once

// One saved mask of the mask library grid: its icon (aspect-filled) over a
// checkerboard that shows through transparent parts, a blue cover while the
// cell is selected and, while the class-wide flag is on, a tick in the
// bottom-right corner of selected cells.

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Forward.h"

class oZPatternView;

class KPMaskGridCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kWobbleAnimationKey = "wobbleAnimation";

  // Whether selected cells show the tick, for every cell.
  static void showTickMaskOnSelectedCell(bool show);
  static bool showsTickOnSelectedCell();

  void bind(int32_t maskIndex) { maskIndex_ = maskIndex; }
  int32_t maskIndex() const { return maskIndex_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  const std::shared_ptr<oZPatternView>& checkboard() const { return checkboard_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::View>& coverView() const { return coverView_; }
  const std::shared_ptr<plat::ui::Button>& selectedButton() const { return selectedButton_; }

  void setSelected(bool selected) override;

 protected:
  explicit KPMaskGridCell(plat::Rect frame = {});
  void didMake() override;

 private:
  std::shared_ptr<oZPatternView> checkboard_;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::View> coverView_;
  std::shared_ptr<plat::ui::Button> selectedButton_;
  int32_t maskIndex_ = -1;
  bool enabled_ = true;
};
