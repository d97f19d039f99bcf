#pragma once

// A thumbnail cell of the effect and blend-mode strips: a picture filling
// the cell with a caption along its bottom, turned as a whole with the
// device orientation; a selected cell shows its caption in the scheme's
// primary colour.

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui

class KPEffectCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPEffectCell";

  void setSelected(bool selected) override;
  // 1 upright, 3 a quarter turn clockwise, anything else a quarter turn back.
  void setOrientation(int64_t orientation);
  std::shared_ptr<plat::ui::ImageView> imageView() const { return imageView_; }
  std::shared_ptr<plat::ui::Label> label() const { return label_; }
  std::shared_ptr<plat::ui::View> baseView() const { return mBaseView; }

 protected:
  explicit KPEffectCell(plat::Rect frame = {});
  void didMake() override;

 private:
  std::shared_ptr<plat::ui::View> mBaseView;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::Label> label_;
};
