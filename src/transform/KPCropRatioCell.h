#pragma once

// One square cell of the crop-ratio strip: a thumbnail of the photo cut to
// the entry's proportions (letterboxed inside its frame when the entry is
// wider or taller than the frame), the network's icon for pixel formats and
// the entry's label underneath. A selected cell shows the scheme's gradient.

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewCell.h"
#include "transform/KPAspectInfo.h"

namespace plat::ui {
class GradientLayer;
class ImageView;
class Label;
}  // namespace plat::ui

class KPCropRatioCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr double kCornerRadius = 6;
  static constexpr double kLabelHeight = 20;

  const plat::graphics::Image& image() const { return image_; }
  // The photo the thumbnail shows (the empty image for none).
  void setImage(plat::graphics::Image image);
  const KPAspectInfo& aspectInfo() const { return aspectInfo_; }
  void setAspectInfo(const KPAspectInfo& info);
  void setSelected(bool selected) override;

  const std::shared_ptr<plat::ui::View>& baseView() const { return baseView_; }
  const std::shared_ptr<plat::ui::View>& imageBackground() const { return imageBackground_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::ImageView>& iconView() const { return iconView_; }
  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  const std::shared_ptr<plat::ui::GradientLayer>& gradientLayer() const { return mGradientLayer_; }

 protected:
  explicit KPCropRatioCell(plat::Rect frame = {});
  void layoutSubviews() override;

 private:
  void layoutContent();

  std::shared_ptr<plat::ui::GradientLayer> mGradientLayer_;
  plat::graphics::Image image_;
  KPAspectInfo aspectInfo_;
  std::shared_ptr<plat::ui::View> baseView_;
  std::shared_ptr<plat::ui::View> imageBackground_;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::ImageView> iconView_;
  std::shared_ptr<plat::ui::Label> label_;
};
