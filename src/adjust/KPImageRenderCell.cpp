/*
 * Shows a picture painted by the cell itself, with a caption in a container view above it, so the
 * caption can turn while the picture stays as it is. didMake builds the container and label
 * through initialize; setImage then stores a picture and asks for a repaint, which reaches draw
 * and the general drawing routine. setSelected recolours the caption, and setOrientation turns the
 * container, so the latter must not be called before didMake.
 */
#include "adjust/KPImageRenderCell.h"

#include <algorithm>
#include <numbers>

#include "core/oZSettings.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Label.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

KPImageRenderCell::KPImageRenderCell(Rect frame) : CollectionViewCell(frame) {}

void KPImageRenderCell::didMake() {
  CollectionViewCell::didMake();
  initialize();
}

void KPImageRenderCell::initialize() {
  setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  setBackgroundColor(Color::clear());
  const Rect bounds = this->bounds();
  mBaseView = ui::View::make<ui::View>(bounds);
  mBaseView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  mBaseView->setBackgroundColor(Color::clear());
  mBaseView->setCornerRadius(kBaseCornerRadius);
  mBaseView->setClipsToBounds(true);
  mBaseView->setOpaque(false);
  mBaseView->setUserInteractionEnabled(false);
  addSubview(mBaseView);
  // The caption lies flush with the bottom edge: in a cell 60 high its top is at 60 - 13 = 47.
  label_ = ui::View::make<ui::Label>(
      Rect{0, bounds.size.height - kCaptionHeight, bounds.size.width, kCaptionHeight});
  label_->setTextColor(Color::white());
  label_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 10));
  label_->setTextAlignment(plat::graphics::TextAlignment::Center);
  label_->setMinimumScaleFactor(0.1);
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  mBaseView->addSubview(label_);
  // Comes after label_ is made, because setSelected leaves the colours alone while there is no
  // label.
  setSelected(false);
  // Recorded before setOrientation has applied a transform, so it holds the unturned layout.
  mOriginalBaseRect = mBaseView->frame();
}

void KPImageRenderCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  if (!label_) return;
  if (selected) {
    label_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  } else {
    label_->setTextColor(Color::white());
    label_->setBackgroundColor(Color{0, 0, 0, 0.7});
  }
}

void KPImageRenderCell::setImage(std::optional<plat::graphics::Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void KPImageRenderCell::setOrientation(int64_t orientation) {
  orientation_ = orientation;
  double angle = -std::numbers::pi / 2;
  if (orientation == 1) angle = 0;
  if (orientation == 3) angle = std::numbers::pi / 2;
  mBaseView->setTransform(plat::AffineTransform::rotation(angle));
}

void KPImageRenderCell::draw(plat::graphics::GraphicsContext& context) {
  // Without a picture the backdrop is not painted either, and the cell stays clear.
  if (!image_) return;
  const Rect bounds = this->bounds();
  const Point centre{bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
  // Half the shorter side keeps the square inside the cell: 60 by 80 gives centre (30, 40) and
  // radius 30, so the picture spans y 10 to 70.
  drawBitmapOnContextAtPointOfRadiusWithAngle(*image_, context, centre,
                                              std::min(bounds.size.width, bounds.size.height) / 2, 0);
}

void KPImageRenderCell::drawBitmapOnContextAtPointOfRadiusWithAngle(const plat::graphics::Image& image,
                                                                    plat::graphics::GraphicsContext& context,
                                                                    Point point, double radius,
                                                                    double angle) const {
  const plat::graphics::GraphicsContext::StateSaver saver(context);
  // Moving to the point, turning and moving back makes the rotation pivot on the point instead of
  // the context's origin.
  context.translateBy(point.x, point.y);
  context.rotateBy(angle);
  context.translateBy(-point.x, -point.y);
  // The backdrop must be filled before the blend mode changes. Screening then lightens it: a
  // picture value of 0.5 over 0.1 gives 1 - 0.5 * 0.9 = 0.55, and black leaves the grey as it is.
  context.setFillColor(Color{kBackdropWhite, kBackdropWhite, kBackdropWhite, 1});
  context.fillRect(bounds());
  context.setBlendMode(plat::graphics::BlendMode::Screen);
  context.drawImage(image, Rect{point.x - radius, point.y - radius, 2 * radius, 2 * radius});
}
