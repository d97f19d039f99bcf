#pragma once

// A tutorial's cell: its picture, a play mark in the corner and the title
// on a dark strip along the bottom.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui

class KPTutorialCell : public plat::ui::CollectionViewCell {
 public:
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::ImageView>& playIconImageView() const { return playIconImageView_; }
  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }

 protected:
  explicit KPTutorialCell(plat::Rect frame);

 private:
  bool enabled_ = true;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::ImageView> playIconImageView_;
  std::shared_ptr<plat::ui::Label> label_;
};
