#pragma once

// What the second interface's item cells share: an icon drawn as a template
// above a one-line caption on a transparent rounded base. Selected, icon
// and caption take the scheme's light colour; otherwise both are white on
// a clear cell. Only the icon turns with the device orientation (3: +pi/2,
// 1: upright, any other: -pi/2). Cells are built for the size they are made
// with. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui

class KPIconCaptionCell : public plat::ui::CollectionViewCell {
 public:
  void setSelected(bool selected) override;
  int64_t orientation() const { return orientation_; }
  void setOrientation(int64_t orientation);

  const std::shared_ptr<plat::ui::View>& baseView() const { return baseView_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  void setImageView(std::shared_ptr<plat::ui::ImageView> view) { imageView_ = std::move(view); }
  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  void setLabel(std::shared_ptr<plat::ui::Label> label) { label_ = std::move(label); }

 protected:
  // Where the icon and caption sit in the base.
  struct Metrics {
    double imageTop;
    double imageHeightLoss;  // base height less icon height
    double labelFromBottom;
    double labelHeight;
    double fontSize;
  };

  KPIconCaptionCell(plat::Rect frame, int64_t orientation);
  // Makes the base, the icon and the caption and adds them, in that order.
  void buildIconCaptionViews(const Metrics& metrics);

 private:
  std::shared_ptr<plat::ui::View> baseView_;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::Label> label_;
  int64_t orientation_;
};
