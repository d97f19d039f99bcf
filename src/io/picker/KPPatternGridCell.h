#pragma once

// A texture of the texture picker: its picture filling a square, and a blue
// cover over it while selected.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
}

class KPPatternGridCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPPatternViewCellIdentifier";

  void setSelected(bool selected) override;
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::View>& coverView() const { return coverView_; }

 protected:
  explicit KPPatternGridCell(plat::Rect frame = {});

 private:
  bool enabled_ = true;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::View> coverView_;
};
