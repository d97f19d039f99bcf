#pragma once

// Cuts a rectangle of a mask target out as a CPU image, resampled to at most
// a given side (1024 unless asked otherwise) with the aspect ratio kept. The
// snapshot's alpha is the target's alpha inside the rectangle. The CPU forms
// return after the read-back.

#include <array>
#include <memory>

#include "masks/oZMaskPass.h"
#include "platform/graphics/Geometry.h"

class oZImage;

class oZMaskExtractor : public oZMaskPass {
 public:
  static constexpr int kMaxSnapshotSide = 1024;

  explicit oZMaskExtractor(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  // `rect` layer-normalised; null when the rectangle has no pixels.
  std::shared_ptr<oZImage> getExtractedMaskFromInsideRect(const std::shared_ptr<KPMetalImage>& source,
                                                          const plat::Rect& rect);
  std::shared_ptr<oZImage> getExtractedMaskFromInsideRectMaxSide(const std::shared_ptr<KPMetalImage>& source,
                                                                 const plat::Rect& rect, int maxSide);
  // The same cut into a texture of its own, queued on the GPU and not waited
  // for; null when the rectangle has no pixels.
  std::shared_ptr<KPMetalImage> extractMaskFromInsideRectMaxSide(const std::shared_ptr<KPMetalImage>& source,
                                                                 const plat::Rect& rect, int maxSide);

  // `pixelRect` in source pixels.
  static plat::Size targetSizeForRect(const plat::Rect& pixelRect, int maxSide);
  static std::shared_ptr<KPMetalImage> createRenderTargetForImageInsideRect(const plat::Rect& pixelRect,
                                                                            int maxSide = kMaxSnapshotSide);
  static Quad computeTextureCoordinatesOfImageSizeForCropRect(const plat::Size& imageSize,
                                                              const plat::Rect& pixelRect);
};
