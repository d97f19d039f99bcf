#pragma once

// A collection cell with a square picture whose border takes the scheme's
// primary colour while the cell is selected.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
}

class KPPlainImageCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr double kInset = 10;
  static constexpr double kBorderWidth = 2;

  void setSelected(bool selected) override;
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }

 protected:
  explicit KPPlainImageCell(plat::Rect frame = {});

 private:
  std::shared_ptr<plat::ui::ImageView> imageView_;
};
