/*
 * Shows one of two images, normal or highlighted, tinted when it is a template. The setters store
 * their value and ask for a redraw; drawing then picks the image afresh and has the view renderer
 * work out its rectangle from the content mode.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/ViewRenderer.h"

namespace plat::ui {

ImageView::ImageView(Rect frame) : View(frame) {
  // Touches are off from the start, so a view that should react to them must have them turned on.
  setUserInteractionEnabled(false);
  setContentMode(ContentMode::ScaleToFill);
}

// The frame takes the image's size, at the origin.
ImageView::ImageView(graphics::Image image) : ImageView(Rect{{}, image.size()}) {
  image_ = std::move(image);
}

void ImageView::setImage(graphics::Image image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(graphics::Image image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void ImageView::setTemplate(bool isTemplate) {
  template_ = isTemplate;
  setNeedsDisplay();
}

void ImageView::setTintColor(const graphics::Color& color) {
  tintColor_ = color;
  setNeedsDisplay();
}

graphics::Image ImageView::displayedImage() const {
  // Highlighting without a highlighted image falls back to the normal one.
  const graphics::Image& shown = highlighted_ && !highlightedImage_.isEmpty() ? highlightedImage_ : image_;
  return template_ ? shown.tintedAsTemplate(tintColor_) : shown;
}

void ImageView::draw(graphics::GraphicsContext& context) {
  const graphics::Image shown = displayedImage();
  if (shown.isEmpty()) return;
  // The content mode places the image itself, so the backing store is
  // always drawn at the bounds' size.
  const ContentMode mode = contentMode() == ContentMode::Redraw ? ContentMode::ScaleToFill : contentMode();
  graphics::GraphicsContext::StateSaver saver(context);
  // Keeps an image that reaches past the bounds from painting outside them; the saver undoes the
  // clip on return.
  context.clipToRect(bounds());
  context.drawImage(shown, ViewRenderer::contentRect(shown.size(), bounds(), mode));
}

}  // namespace plat::ui
