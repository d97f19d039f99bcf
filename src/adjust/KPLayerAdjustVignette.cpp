/*
 * Draws a soft elliptical mask into a layer image and keeps the settings behind it. An update
 * makes a hard ellipse once per edit, blurs it into a second texture and copies that, scaled, into
 * the target; when just the scale has moved, the blurred texture is copied again without a new
 * blur. enterEditMode must come before any drawing, as it makes the tools and the per-image
 * memory; doUpdateLayerImage calls it itself when no edit is open.
 */
#include "adjust/KPLayerAdjustVignette.h"

#include <cmath>

#include "adjust/KPAdjustRecord.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMTLScaleCopyFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"

namespace {
constexpr int kColourChannels = 7;
constexpr double kRadiusTolerance = 0.05;
constexpr double kScaleTolerance = 0.005;
}  // namespace

KPLayerAdjustVignette::KPLayerAdjustVignette() {
  resetParams();
}

KPLayerAdjustVignette::~KPLayerAdjustVignette() = default;

void KPLayerAdjustVignette::enterEditMode() {
  mImageLastRadiusMap.emplace();
  mImageLastScaleMap.clear();
  mFilter = std::make_shared<KPMTLScaleCopyFilter>(KPMetalContext::defaultContext());
  mFilter->setChannels(kColourChannels);
  mBlurTool = std::make_unique<KPBlurTool>();
}

// drawInto cannot run after this, since it dereferences the radius memory. The scale memory stays
// until the next enterEditMode clears it.
void KPLayerAdjustVignette::leaveEditMode() {
  mImageLastRadiusMap.reset();
  mVignetteTexure.reset();
  mVignetteTexureTarget.reset();
  mBlurTool.reset();
}

void KPLayerAdjustVignette::resetParams() {
  mEllipseInsetFactor = kEllipseInsetFactor;
  brightness = 0;
  fadeRadius = 0.7;
  scale = 0.5;
}

void KPLayerAdjustVignette::readParams(const plat::Value& params) {
  brightness = KPAdjustRecord::fraction(params, "vignetteBrightness", 0);
  fadeRadius = KPAdjustRecord::fraction(params, "vignetteFadeRadius", 0.7);
  scale = KPAdjustRecord::fraction(params, "vignetteFadeScale", 0.5);
}

plat::Value KPLayerAdjustVignette::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()},
                                  {"vignetteBrightness", float(brightness)},
                                  {"vignetteFadeRadius", float(fadeRadius)},
                                  {"vignetteFadeScale", float(scale)}});
}

// Brightness alone goes out as a parameter; fadeRadius and scale take effect through the pixels
// that drawInto writes.
void KPLayerAdjustVignette::fillParamsIntoStartIndex(float* params, int startIndex) const {
  params[startIndex] = float(brightness);
}

plat::Size KPLayerAdjustVignette::maskSizeFor(plat::Size size) {
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaskMaxSide, size);
}

oZImage KPLayerAdjustVignette::hardMask(plat::Size size, double insetFactor) {
  const int width = int(size.width), height = int(size.height);
  oZImage mask(width, height);
  const float f = float(insetFactor);
  const float halfW = float(width) / 2, halfH = float(height) / 2;
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      const float dy = (float(i) - halfH) / (halfH * f);
      const float dx = (float(j) - halfW) / (halfW * f);
      // At 100 x 50 with a factor of 0.6 the ellipse's half axes are 30 and 15: pixel (90, 25)
      // gives 40 / 30 and turns white, (60, 25) gives 10 / 30 and stays black.
      const uint8_t v = std::sqrt(dx * dx + dy * dy) >= 1 ? 255 : 0;
      uint8_t* p = mask.getPixelY(j, i);
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return mask;
}

void KPLayerAdjustVignette::createVignetteSourceFor(const std::shared_ptr<KPMetalImage>& target) {
  if (mVignetteTexure || !target) return;
  mVignetteTexure = KPMetalImage::createWithImage(hardMask(maskSizeFor(target->size()), mEllipseInsetFactor));
}

void KPLayerAdjustVignette::doUpdateLayerImage(const std::shared_ptr<KPMetalImage>& image) {
  if (!image) return;
  // The blur tool exists only between enterEditMode and leaveEditMode, so it tells whether an edit
  // is open. Without one, the memory starts empty and nothing is skipped as already drawn.
  const bool bracketed = mBlurTool != nullptr;
  if (!bracketed) enterEditMode();
  drawInto(image);
  if (!bracketed) leaveEditMode();
}

void KPLayerAdjustVignette::drawInto(const std::shared_ptr<KPMetalImage>& target) {
  createVignetteSourceFor(target);
  if (!mVignetteTexure) return;
  const double radius = blurRadius();
  // An image not seen yet reads as -1; with the default radius of 90 the difference is 91, so its
  // first update takes the blur branch.
  const double lastRadius = mImageLastRadiusMap->valueFor(target).value_or(-1);
  const double lastScale = mImageLastScaleMap.valueFor(target).value_or(-1);
  mFilter->setScale(copyScaleFactor());
  if (std::abs(lastRadius - radius) > kRadiusTolerance) {
    mImageLastRadiusMap->setValueFor(target, radius);
    if (!mVignetteTexureTarget) {
      mVignetteTexureTarget =
          KPMetalImage::createWithSizeAndUsage(mVignetteTexure->size(), KPMetalImage::kReadWriteRenderUsage);
    }
    // The blur is encoded first because the copy reads its result; the wait means the target is
    // finished when this returns.
    auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
    mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(mVignetteTexure, float(radius), mVignetteTexureTarget,
                                                        commandBuffer);
    mFilter->filterImageOnTargetCommandBuffer(mVignetteTexureTarget, target, commandBuffer);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  } else if (std::abs(lastScale - scale) > kScaleTolerance) {
    mImageLastScaleMap.setValueFor(target, scale);
    mFilter->filterImageOnTarget(mVignetteTexureTarget, target);
  }
}
