/*
 * Shows a picture in a child image view, with a checkerboard view fitted behind it, and paints
 * only the shadow itself. Setting a picture updates the child views first, since the fitted
 * rectangle that places the checkerboard and the shadow is worked out from the image view's frame
 * and picture.
 */
#include "uikit/oZImageShadowView.h"

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "uikit/oZPatternView.h"

using plat::Rect;
using plat::graphics::Color;
using plat::graphics::GraphicsContext;
using plat::ui::View;

oZImageShadowView::oZImageShadowView(Rect frame) : View(frame) {
  setOpaque(false);
  // The shadow size already has its default of 5 by 5 here, so bounds of 100 by 80 give a picture
  // area of 90 by 70.
  imageView_ = View::make<plat::ui::ImageView>(bounds().insetBy(shadowSize_.width, shadowSize_.height));
  imageView_->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  imageView_->setBackgroundColor(Color::clear());
  imageView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  addSubview(imageView_);
}

oZImageShadowView::~oZImageShadowView() = default;

std::optional<plat::graphics::Image> oZImageShadowView::image() const {
  // A separate flag records whether there is a picture, since clearing hands the image view an
  // empty image.
  if (!hasImage_) return std::nullopt;
  return imageView_->image();
}

void oZImageShadowView::setImage(const std::optional<plat::graphics::Image>& image) {
  if (!image) {
    hasImage_ = false;
    imageView_->setImage({});
    if (checkBoardView_) checkBoardView_->setPattern(std::nullopt);
    setNeedsDisplay();
    return;
  }
  // Compared before the new picture is stored; afterwards it would be compared with itself.
  const bool sameSize = hasImage_ && imageView_->image().size() == image->size();
  hasImage_ = true;
  imageView_->setImage(*image);
  // Set again on each new picture, so a shadow size changed since then takes effect. It has to
  // come before getFitRect() below, which reads this frame.
  imageView_->setFrame(bounds().insetBy(shadowSize_.width, shadowSize_.height));
  if (!checkBoardView_) {
    checkBoardView_ = View::make<oZPatternView>();
    checkBoardView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                         plat::ui::AutoresizingFlexibleHeight);
    insertSubviewBelowSubview(checkBoardView_, imageView_);
  }
  checkBoardView_->setFrame(getFitRect().insetBy(0, 1));
  const auto tile = oZUtility::imageNamed("checkBoardTile.png");
  if (!tile) plat::logWarning("oZImageShadowView: no resource image \"checkBoardTile.png\"");
  checkBoardView_->setPattern(tile);
  checkBoardView_->setHidden(false);
  // The shadow depends on the picture's size and not on its pixels, so an equal size needs no
  // redraw.
  if (!sameSize) setNeedsDisplay();
}

// Aspect-fits the picture and centres it in the bounds. In bounds of 100 by 80 with a 90 by 70
// frame, a 400 by 200 picture fills the width: 45 high at x 5, y 17.5. A 200 by 400 one fills the
// height: 35 wide at x 32.5, y 5. Equal ratios take the second branch and fill both.
Rect oZImageShadowView::fitRectForSize(plat::Size frameSize) const {
  if (!hasImage_) return {};
  const auto picture = imageView_->image().size();
  const float iw = float(picture.width);
  const float ih = float(picture.height);
  const float fw = float(frameSize.width);
  const float fh = float(frameSize.height);
  const Rect frame = imageView_->frame();
  if (ih / iw < fh / fw) {
    const float h = fw * ih / iw;
    return {frame.x(), (bounds().height() - double(h)) / 2, double(fw), double(h)};
  }
  const float w = fh * iw / ih;
  return {(bounds().width() - double(w)) / 2, frame.y(), double(w), double(fh)};
}

Rect oZImageShadowView::getFitRect() const {
  return fitRectForSize(imageView_->frame().size);
}

Rect oZImageShadowView::getImageRect() const {
  return fitRectForSize(imageView_->bounds().size);
}

void oZImageShadowView::hideShadow() {
  shadowHidden_ = true;
  setNeedsDisplay();
}

void oZImageShadowView::showShadow() {
  shadowHidden_ = false;
  setNeedsDisplay();
}

void oZImageShadowView::draw(GraphicsContext& context) {
  if (shadowHidden_) return;
  if (!hasImage_) {
    context.clearRect(bounds());
    return;
  }
  const Rect fit = getFitRect();
  if (fit.width() <= 0 || fit.height() <= 0) return;
  GraphicsContext::StateSaver saver(context);
  // The fill is only there to cast the shadow. In the normal case it is one point smaller than the
  // picture on each side and lies behind the child views.
  Color fill = Color::black();
  if (flatShadow_ && shadowColor_) fill = shadowColor_->withAlpha(1);
  context.setFillColor(fill);
  context.setShadow(flatShadow_ ? plat::Size{} : shadowSize_, double(blurRadius_),
                    shadowColor_.value_or(Color::clear()));
  context.setShouldAntialias(false);
  // The flat style has no offset and reaches two points past the picture on each side, so a rim in
  // the opaque shadow colour shows: a 90 by 45 fit is filled as 94 by 49.
  context.fillRect(flatShadow_ ? fit.insetBy(-2, -2) : fit.insetBy(1, 1));
}
