#pragma once

// The grid cell that lists tool icons (the tool selectors, the phone
// settings sheet's strip) and stock shapes: an icon on a faint base inside
// a grey rounded border, with the scheme's diagonal gradient behind the
// icon while selected. The icon turns with the device orientation
// (3: +90 degrees, 1: upright, others: -90 degrees). Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class ImageView;
}

class KPMaskToolCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPMaskToolCell";

  void setSelected(bool selected) override;
  bool selected() const { return selected_; }
  // The icon's turn for a device orientation.
  static double turnFor(int64_t orientation);
  void setOrientation(int64_t orientation);
  // Turns the tool cells among `cells` (others are passed over).
  static void setOrientationOfCells(const std::vector<std::shared_ptr<plat::ui::CollectionViewCell>>& cells,
                                    int64_t orientation);

  const std::shared_ptr<plat::ui::View>& mBaseView() const { return mBaseView_; }
  plat::Rect mOriginalBaseRect() const { return mOriginalBaseRect_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::View>& patternView() const { return patternView_; }

 protected:
  explicit KPMaskToolCell(plat::Rect frame = {});
  void layoutSubviews() override;

 private:
  void initialize();

  std::shared_ptr<plat::ui::View> mBaseView_;
  plat::Rect mOriginalBaseRect_;
  bool selected_ = false;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::shared_ptr<plat::ui::View> patternView_;
};
