#pragma once

// An image view that lays its picture on a checkerboard and casts a soft
// drop shadow under it, or a flat glow around it. The picture is shown
// aspect-fitted inside the bounds inset by the shadow size; the view draws
// only the shadow, and redraws only when the picture's size changes.
// Main thread only.

#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace plat::ui {
class ImageView;
}
class oZPatternView;

class oZImageShadowView : public plat::ui::View {
 public:
  ~oZImageShadowView() override;

  // Nothing empties the picture and clears the checkerboard.
  void setImage(const std::optional<plat::graphics::Image>& image);
  std::optional<plat::graphics::Image> image() const;
  // Where the picture shows, in the view's coordinates; zero without one.
  plat::Rect getFitRect() const;
  // The same from the image view's bounds size.
  plat::Rect getImageRect() const;
  void hideShadow();
  void showShadow();

  bool flatShadow() const { return flatShadow_; }
  void setFlatShadow(bool flat) { flatShadow_ = flat; }
  float blurRadius() const { return blurRadius_; }
  void setBlurRadius(float radius) { blurRadius_ = radius; }
  const std::optional<plat::graphics::Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<plat::graphics::Color> color) { shadowColor_ = color; }
  plat::Size shadowSize() const { return shadowSize_; }
  void setShadowSize(plat::Size size) { shadowSize_ = size; }
  bool shadowHidden() const { return shadowHidden_; }
  const std::shared_ptr<plat::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<oZPatternView>& checkBoardView() const { return checkBoardView_; }

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit oZImageShadowView(plat::Rect frame = {});

 private:
  plat::Rect fitRectForSize(plat::Size frameSize) const;

  std::shared_ptr<oZPatternView> checkBoardView_;
  bool shadowHidden_ = false;
  bool flatShadow_ = false;
  float blurRadius_ = 5;
  std::shared_ptr<plat::ui::ImageView> imageView_;
  std::optional<plat::graphics::Color> shadowColor_ = plat::graphics::Color::black(0.6);
  plat::Size shadowSize_{5, 5};
  bool hasImage_ = false;
};
