#pragma once

// A round colour swatch for collection views: a disc inset 5 points in the
// cell, white-rimmed, with a thicker rim in the scheme colour when selected.

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/CollectionViewCell.h"

class KPColorCircleCell : public plat::ui::CollectionViewCell {
 public:
  void setSelected(bool selected) override;
  void setColor(const plat::graphics::Color& color);
  const plat::graphics::Color& color() const { return color_; }
  const std::shared_ptr<plat::ui::View>& circleView() const { return circleView_; }

 protected:
  explicit KPColorCircleCell(plat::Rect frame = {});

 private:
  void initialize();

  plat::graphics::Color color_{1, 0, 0, 1};
  std::shared_ptr<plat::ui::View> circleView_;
};
