#pragma once

// A preview tile of the effect strips (adjustment effects, light overlays,
// glitches): a picture drawn upright, screen-blended over dark grey, in the
// centred square of the cell, and a caption bar along the bottom of a
// container that turns with the device orientation (1 upright, 3 +pi/2, any
// other -pi/2). Selected, the caption takes the primary scheme colour.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {
class Label;
}

class KPImageRenderCell : public plat::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "KPImageRenderCell";
  static constexpr double kCaptionHeight = 13;
  static constexpr double kBaseCornerRadius = 2;
  static constexpr double kBackdropWhite = 0.1;

  void setSelected(bool selected) override;
  // Stores the picture (none clears it) and redraws.
  void setImage(std::optional<plat::graphics::Image> image);
  const std::optional<plat::graphics::Image>& image() const { return image_; }
  void setOrientation(int64_t orientation);
  int64_t orientation() const { return orientation_; }

  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  const std::shared_ptr<plat::ui::View>& baseView() const { return mBaseView; }
  plat::Rect originalBaseRect() const { return mOriginalBaseRect; }

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void drawBitmapOnContextAtPointOfRadiusWithAngle(const plat::graphics::Image& image,
                                                   plat::graphics::GraphicsContext& context,
                                                   plat::Point point, double radius, double angle) const;

 protected:
  explicit KPImageRenderCell(plat::Rect frame = {});
  void didMake() override;

 private:
  void initialize();

  std::shared_ptr<plat::ui::View> mBaseView;
  plat::Rect mOriginalBaseRect;
  std::optional<plat::graphics::Image> image_;
  std::shared_ptr<plat::ui::Label> label_;
  int64_t orientation_ = 0;
};
