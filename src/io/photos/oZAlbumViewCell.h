/*
 * Declares a cell that its data source fills by hand: text and pictures are written straight into
 * the labels and image views handed out by the accessors. The class itself looks after just the
 * video overlay and the selected look. The views are created in the constructor and not replaced
 * later, so a caller may configure the cell as soon as it has one.
 */
#pragma once

// One album of the album strip: thumbnail, title and number of photos; the
// chosen album sits on the scheme gradient.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class GradientLayer;
class GradientView;
class ImageView;
class Label;
}  // namespace plat::ui

class oZAlbumViewCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "oZAlbumViewCellIdentifier";
  // Also the default frame; a width of 90 leaves 15 points on either side of the 60-point
  // thumbnail.
  static constexpr plat::Size kItemSize{90, 95};
  static constexpr double kCornerRadius = 6;

  void setVideoLayout(bool video);
  void setSelected(bool selected) override;

  const std::shared_ptr<plat::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<plat::ui::Label>& infoLabel() const { return infoLabel_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView1() const { return imageView1_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView2() const { return imageView2_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView3() const { return imageView3_; }
  const std::shared_ptr<plat::ui::GradientLayer>& gradientLayer() const { return gradientLayer_; }

 protected:
  explicit oZAlbumViewCell(plat::Rect frame = {{}, kItemSize});
  void layoutSubviews() override;

 private:
  // Adds the new square to the content view too, so the order of calls is the stacking order.
  std::shared_ptr<plat::ui::ImageView> makeSquare(double x, double y, double side);

  std::shared_ptr<plat::ui::GradientLayer> gradientLayer_;
  std::shared_ptr<plat::ui::Label> titleLabel_;
  std::shared_ptr<plat::ui::Label> infoLabel_;
  std::shared_ptr<plat::ui::ImageView> imageView1_;
  std::shared_ptr<plat::ui::ImageView> imageView2_;
  std::shared_ptr<plat::ui::ImageView> imageView3_;
  std::shared_ptr<plat::ui::ImageView> videoIcon_;
  std::shared_ptr<plat::ui::GradientView> gradientView_;
};
