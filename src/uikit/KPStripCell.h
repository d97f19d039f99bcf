#pragma once

// What the strip cells share: a tinted icon above a short caption on a base
// with rounded corners, a selected look, an expanded look (a faint
// highlight behind the base), a rotation of the icon alone for the device
// orientation (3: +pi/2, 1: none, any other: -pi/2) and, for the cells that
// have one, a reset overlay a strip fades in to offer resetting a group.
//
// The collection view's own selection drives the selected look through
// setSelected. Cells are built for the size they are made with, so hosts
// make them with their item size. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui

class KPStripCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr double kResetFadeDuration = 0.2;

  void setSelected(bool selected) override;
  void setExpandedCell(bool expanded);
  bool expandedCell() const { return expandedCell_; }
  void setOrientation(int64_t orientation);
  int64_t orientation() const { return orientation_; }

  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  void setImageView(std::shared_ptr<plat::ui::ImageView> view) { imageView_ = std::move(view); }
  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  void setLabel(std::shared_ptr<plat::ui::Label> label) { label_ = std::move(label); }
  const std::shared_ptr<plat::ui::View>& baseView() const { return mBaseView_; }
  plat::Rect originalBaseRect() const { return mOriginalBaseRect_; }

 protected:
  struct Style {
    bool hasResetView = false;
    // Selection paints the base (and so overwrites the expanded look)
    // instead of tinting icon and caption.
    bool selectionPaintsBase = false;
  };
  KPStripCell(plat::Rect frame, Style style);

  // The reset overlay of the cells that have one; null otherwise.
  const std::shared_ptr<plat::ui::View>& overlay() const { return resetView_; }
  void setOverlay(std::shared_ptr<plat::ui::View> view) { resetView_ = std::move(view); }
  // Fades the overlay in or out.
  void fadeOverlay(bool show);

 private:
  void initialize();
  void addResetView();

  Style style_;
  std::shared_ptr<plat::ui::View> mBaseView_;
  plat::Rect mOriginalBaseRect_;
  bool expandedCell_ = false;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::View> resetView_;
  std::shared_ptr<plat::ui::Label> label_;
  int64_t orientation_ = 0;
};
