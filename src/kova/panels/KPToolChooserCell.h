#pragma once

// A cell of the choosers' grids: an icon drawn as a template (white, or the
// scheme's light colour while selected) above a one-line title, on a
// rounded base. Only the icon turns with the device orientation; the title
// stays upright. The badge `proIcon` is hidden unless a chooser shows it.

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui

class KPToolChooserCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPToolChooserCell";

  void setSelected(bool selected) override;
  int64_t orientation() const { return orientation_; }
  // 1 upright, 3 a quarter turn clockwise, anything else a quarter turn back.
  void setOrientation(int64_t orientation);

  const std::shared_ptr<plat::ui::View>& baseView() const { return baseView_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  const std::shared_ptr<plat::ui::ImageView>& proIcon() const { return proIcon_; }

 protected:
  explicit KPToolChooserCell(plat::Rect frame = {});
  void didMake() override;

 private:
  void setupViews();

  std::shared_ptr<plat::ui::View> baseView_;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::Label> label_;
  std::shared_ptr<plat::ui::ImageView> proIcon_;
  int64_t orientation_ = 1;
};
