/*
 * Cuts a rectangle out of a texture by drawing a quad over the whole of a new, smaller target,
 * with texture coordinates that cover just that rectangle. The rectangle arrives as fractions of
 * the source, becomes source pixels to size the target, and is turned back into fractions for
 * sampling. The CPU forms add a read-back to the same GPU cut.
 */
#include "masks/oZMaskExtractor.h"

#include <algorithm>
#include <cmath>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"

oZMaskExtractor::oZMaskExtractor(std::shared_ptr<KPMetalContext> context) : oZMaskPass(std::move(context)) {
  buildPipeline({"MaskExtractor", "mask_extractor_vertex_shader", "mask_extractor_fragment_shader"});
}

std::shared_ptr<oZImage> oZMaskExtractor::getExtractedMaskFromInsideRect(
    const std::shared_ptr<KPMetalImage>& source, const plat::Rect& rect) {
  return getExtractedMaskFromInsideRectMaxSide(source, rect, kMaxSnapshotSide);
}

std::shared_ptr<oZImage> oZMaskExtractor::getExtractedMaskFromInsideRectMaxSide(
    const std::shared_ptr<KPMetalImage>& source, const plat::Rect& rect, int maxSide) {
  const auto target = extractMaskFromInsideRectMaxSide(source, rect, maxSide);
  return target ? target->getPixelRepresentation() : nullptr;
}

std::shared_ptr<KPMetalImage> oZMaskExtractor::extractMaskFromInsideRectMaxSide(
    const std::shared_ptr<KPMetalImage>& source, const plat::Rect& rect, int maxSide) {
  if (!source) return nullptr;
  const plat::Size size = source->size();
  const plat::Rect pixelRect{rect.origin.x * size.width, rect.origin.y * size.height,
                             rect.size.width * size.width, rect.size.height * size.height};
  auto target = createRenderTargetForImageInsideRect(pixelRect, maxSide);
  if (!target || !target->texture()) return nullptr;
  Draw draw;
  draw.target = target;
  draw.source = source;
  // Top left, top right, bottom left, bottom right: the texture coordinates must keep this corner
  // order, or the cut comes out flipped or twisted.
  draw.positions = {-1, 1, 1, 1, -1, -1, 1, -1};
  draw.textureCoordinates = computeTextureCoordinatesOfImageSizeForCropRect(size, pixelRect);
  draw.label = "MaskExtractor";
  run(draw);
  return target;
}

// Limits the longer side and scales the other with it, never enlarging: 2000 by 500 with a limit
// of 1024 gives 1024 by 256, while 100 by 40 stays as it is.
plat::Size oZMaskExtractor::targetSizeForRect(const plat::Rect& pixelRect, int maxSide) {
  const double w = pixelRect.size.width, h = pixelRect.size.height;
  // Written as negations so that NaN sides are refused too; the empty size makes the caller return
  // null.
  if (!(w > 0) || !(h > 0)) return {};
  const double side = maxSide;
  // Whole pixels, at least one on each side.
  const auto whole = [](double value) { return std::max(1.0, std::round(value)); };
  if (w > h) {
    const double a = std::min(w, side);
    return {whole(a), whole(h * a / w)};
  }
  const double b = std::min(h, side);
  return {whole(w * b / h), whole(b)};
}

std::shared_ptr<KPMetalImage> oZMaskExtractor::createRenderTargetForImageInsideRect(
    const plat::Rect& pixelRect, int maxSide) {
  const plat::Size size = targetSizeForRect(pixelRect, maxSide);
  if (size.width < 1 || size.height < 1) return nullptr;
  return KPMetalImage::createWithSize(size);
}

// Nothing is clamped here, so a rectangle reaching past the image gives coordinates outside 0 to
// 1. Pixels 500 to 1500 of 2000 give 0.25 to 0.75.
oZMaskPass::Quad oZMaskExtractor::computeTextureCoordinatesOfImageSizeForCropRect(
    const plat::Size& imageSize, const plat::Rect& pixelRect) {
  const auto x0 = float(pixelRect.origin.x / imageSize.width);
  const auto y0 = float(pixelRect.origin.y / imageSize.height);
  const auto x1 = float((pixelRect.origin.x + pixelRect.size.width) / imageSize.width);
  const auto y1 = float((pixelRect.origin.y + pixelRect.size.height) / imageSize.height);
  return {x0, y0, x1, y0, x0, y1, x1, y1};
}
