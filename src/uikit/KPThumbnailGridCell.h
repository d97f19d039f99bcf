#pragma once

// The square thumbnail cell of the sessions grid and the mask library grid:
// a picture (aspect-filled) over a checkerboard that shows through its
// transparent parts, and a blue cover over the whole cell that marks it as
// selected. Each grid's cell adds its own marks and decides when the cover
// shows.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Forward.h"

class oZPatternView;

class KPThumbnailGridCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kWobbleAnimationKey = "wobbleAnimation";
  // The endless back-and-forth rotation of cells while several can be chosen.
  static std::shared_ptr<plat::ui::KeyframeAnimation> wobbleAnimation();

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  const std::shared_ptr<oZPatternView>& checkboard() const { return checkboard_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::View>& coverView() const { return coverView_; }

 protected:
  // Subviews that resize with the cell and keep their place in it.
  static constexpr uint32_t kFollowCell =
      plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight |
      plat::ui::AutoresizingFlexibleLeftMargin | plat::ui::AutoresizingFlexibleRightMargin |
      plat::ui::AutoresizingFlexibleTopMargin | plat::ui::AutoresizingFlexibleBottomMargin;

  // Resource pictures are drawn once per name; main thread only, as the cells are.
  static std::optional<plat::graphics::Image> resourceImage(const std::string& name);

  explicit KPThumbnailGridCell(plat::Rect frame);

  // The checkerboard and the picture over it, both the cell's width square.
  void addThumbnailViews();
  // The cover, hidden, over everything added before it.
  void addCoverView();
  // The selection tick's place: the bottom-right third of the square.
  plat::Rect tickFrame() const;

 private:
  std::shared_ptr<oZPatternView> checkboard_;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::View> coverView_;
  bool enabled_ = true;
};
