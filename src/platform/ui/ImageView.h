#pragma once

// Shows an image laid into the bounds by the content mode; a template image
// is drawn as a silhouette in the tint colour.

#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace plat::ui {

class ImageView : public View {
 public:
  const graphics::Image& image() const { return image_; }
  void setImage(graphics::Image image);
  const graphics::Image& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(graphics::Image image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // Set: the image's alpha is a mask filled with the tint colour.
  bool isTemplate() const { return template_; }
  void setTemplate(bool isTemplate);
  graphics::Color tintColor() const { return tintColor_; }
  void setTintColor(const graphics::Color& color);

  Size sizeThatFits(Size) const { return image_.size(); }
  // The image as drawn (tinted when a template).
  graphics::Image displayedImage() const;

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit ImageView(Rect frame = {});
  explicit ImageView(graphics::Image image);

  // The content mode places the image when drawing, so a new size redraws.
  void layoutSubviews() override { setNeedsDisplay(); }

 private:
  graphics::Image image_;
  graphics::Image highlightedImage_;
  bool highlighted_ = false;
  bool template_ = false;
  graphics::Color tintColor_{0, 0.478, 1, 1};
};

}  // namespace plat::ui
