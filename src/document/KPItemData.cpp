/*
 * Sets an item's scale and shadow from given defaults and provides drawing helpers: resizing an
 * image for the screen, filling a white disc and drawing an icon in the primary scheme colour. The
 * drawing helpers work directly in the caller's context; the icon helper restores its state
 * afterwards, while the disc helper leaves its line width and fill colour set.
 */
#include "document/KPItemData.h"

#include <algorithm>
#include <cmath>

#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

using plat::graphics::Color;
using plat::graphics::GraphicsContext;
using plat::graphics::Image;

KPItemData::KPItemData(const Defaults& defaults)
    : scale_(defaults.scale),
      shadowColor_(defaults.shadowColor),
      shadowOffset_(defaults.shadowOffset),
      shadowBlurRadius_(defaults.shadowBlurRadius) {}

Image KPItemData::imageResizeScale(const Image& image, float scale) {
  const double screenScale = std::max(1.0, oZCommon::getScreenScale());
  // Sizes are in pixels and at least 1. An image 100 wide at scale 0.5 on a 2x screen gives 100
  // pixels, drawn below as 50 units.
  const int width = std::max(1, static_cast<int>(std::lround(image.size().width * scale * screenScale)));
  const int height = std::max(1, static_cast<int>(std::lround(image.size().height * scale * screenScale)));
  auto context = plat::graphics::BitmapContext::create(width, height, {.scale = screenScale});
  // Without a context the image comes back at its original size.
  if (!context) return image;
  // Patterns keep a tile's rows top-down on every context, so the tile is
  // resized upright and is the same way up on screen as in a layer.
  context->setInterpolationQuality(plat::graphics::InterpolationQuality::High);
  context->drawImage(image, {0, 0, width / screenScale, height / screenScale});
  return context->makeImage();
}

void KPItemData::drawCircleOnContextAtPointOfRadiusWithZoomScale(GraphicsContext& context, plat::Point point,
                                                                 double radius, double zoom) {
  context.setLineWidth(zoom);
  context.setFillColor(Color::white());
  // Destination-atop puts the white beneath what is already drawn inside the disc instead of over
  // it.
  context.setBlendMode(plat::graphics::BlendMode::DestinationAtop);
  context.fillEllipseInRect({point.x - radius, point.y - radius, 2 * radius, 2 * radius});
  context.setBlendMode(plat::graphics::BlendMode::Normal);
}

void KPItemData::drawBitmapOnContaxtAtPointOfRadiusWithAngle(const Image& icon, GraphicsContext& context,
                                                             plat::Point point, double radius, double angle) {
  GraphicsContext::StateSaver saver(context);
  // Moving to the point, rotating and moving back turns the drawing about the point rather than
  // about the origin.
  context.translateBy(point.x, point.y);
  context.rotateBy(angle);
  context.translateBy(-point.x, -point.y);
  context.setAlpha(1);
  context.setBlendMode(plat::graphics::BlendMode::Normal);
  const plat::Rect square{point.x - radius, point.y - radius, 2 * radius, 2 * radius};
  context.setFillColor(oZSettings::getSettings().getSchemeColorPrimary());
  context.fillRect(square);
  // The icon acts as a mask: the colour just filled stays only where the icon has alpha, so the
  // icon's own colours do not show. The fill must come first.
  context.setBlendMode(plat::graphics::BlendMode::DestinationIn);
  context.drawImage(icon, square);
}
