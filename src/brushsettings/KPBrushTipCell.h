#pragma once

// A cell of the brush designer's tip grid: the tip's icon in white on a
// grey pattern square, tinted with the scheme colour while selected; custom
// tips (which can be deleted) have a slightly stronger border.

#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
}

class KPBrushTipCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPBrushTipCell";

  void setSelected(bool selected) override;
  void setCanDelete(bool canDelete);
  bool canDelete() const { return canDelete_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::View>& patternView() const { return patternView_; }

 protected:
  explicit KPBrushTipCell(plat::Rect frame = {});

 private:
  void initialize();

  std::shared_ptr<plat::ui::View> mBaseView;
  bool canDelete_ = false;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::View> patternView_;
};
