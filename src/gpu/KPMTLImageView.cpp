/*
 * Draws a texture into a square drawable using a matrix chosen by the scaling mode. Setters draw
 * at once through drawRect, which needs a context, a drawable and a texture. Layout refreshes
 * viewBounds_ and the drawable's size; drawing and getImageRect() measure against that stored copy
 * and not the live bounds.
 */
#include "gpu/KPMTLImageView.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Window.h"

KPMTLImageView::KPMTLImageView(plat::Rect frame, std::shared_ptr<KPMetalContext> context)
    : TextureView(frame),
      metalContext_(context ? std::move(context) : KPMetalContext::defaultContext()),
      viewBounds_(bounds()) {
  // Has to come before makeResources, which is given the pixel format set here.
  configureDefaults();
  if (metalContext_) resources_ = kpimageview::makeResources(*metalContext_, pixelFormat());
  setFramebufferOnly(true);
  updateDrawableSize();
}

void KPMTLImageView::configureDefaults() {
  setDevice(metalContext_ ? metalContext_->device() : nullptr);
  setPixelFormat(plat::gpu::PixelFormat::BGRA8Unorm);
}

// With null, drawRect returns before presenting, so no new frame replaces the last one.
void KPMTLImageView::setTexture(std::shared_ptr<plat::gpu::Texture> texture) {
  texture_ = std::move(texture);
  drawRect(bounds());
}

void KPMTLImageView::setScalingMode(int32_t mode) {
  scalingMode_ = mode;
  setNeedsDisplay();
  drawRect(bounds());
}

// Empty without a texture. The scaling mode is not passed on, so the result does not depend on it.
plat::Rect KPMTLImageView::getImageRect() const {
  if (!texture_) return {};
  return kpimageview::fittedImageRect(texture_->width(), texture_->height(), viewBounds());
}

kpimageview::ScaleMatrix KPMTLImageView::scaleMatrixForScalingModeTextureSizeViewSize(int32_t mode,
                                                                                      plat::Size textureSize,
                                                                                      plat::Size viewSize) {
  return kpimageview::scaleMatrixForScalingMode(mode, textureSize, viewSize);
}

// The argument is ignored; the whole drawable is cleared to dark grey and redrawn.
void KPMTLImageView::drawRect(const plat::Rect&) {
  if (!metalContext_) return;
  const auto drawable = nextDrawable();
  if (!drawable || !texture_) return;
  plat::gpu::RenderPassDescriptor descriptor;
  descriptor.colorAttachment = {drawable->texture(), plat::gpu::LoadAction::Clear, {0.15, 0.15, 0.15, 1}};
  auto commandBuffer = metalContext_->newCommandBuffer();
  if (!commandBuffer) return;
  auto encoder = commandBuffer->renderCommandEncoder(descriptor);
  if (!encoder) return;
  encoder->setLabel("ImageViewCE");
  // Read once, so the draw uses one size. During setFrame this is still the size from the last
  // layout.
  const plat::Rect shown = viewBounds();
  const auto matrix = kpimageview::scaleMatrixForScalingMode(
      scalingMode_, {double(texture_->width()), double(texture_->height())}, shown.size);
  kpimageview::encodeTextureDraw(*encoder, resources_, matrix, texture_);
  encoder->endEncoding();
  drawable->present();
  commandBuffer->commit();
}

// Before the view has a window the device profile's scale stands in; didMoveToWindow then sizes
// the drawable again.
double KPMTLImageView::nativeScale() const {
  const plat::ui::Window* host = window();
  return host ? host->screen().scale() : plat::DeviceProfile::current().screenScale;
}

void KPMTLImageView::updateDrawableSize() {
  const plat::Rect b = bounds();
  const double side = std::max(b.width(), b.height()) * nativeScale();
  // A 320 x 480 view at scale 2 gives 480 * 2 = 960, so 960 x 960 pixels. The clamp keeps the
  // value in range for the unsigned cast and caps large views: 9000 at scale 2 gives 16384, not
  // 18000.
  const auto pixels = static_cast<uint32_t>(std::clamp(std::round(side), 0.0, 16384.0));
  setDrawableSize({pixels, pixels});
}

void KPMTLImageView::layoutSubviews() {
  // Stored for readers on other threads, which cannot use bounds() directly.
  viewBounds_.store(bounds());
  updateDrawableSize();
}

void KPMTLImageView::setFrame(const plat::Rect& frame) {
  // Drawn before the new bounds are copied (at layout).
  drawRect(bounds());
  TextureView::setFrame(frame);
}

// The screen's scale decides the drawable's size.
void KPMTLImageView::didMoveToWindow() {
  updateDrawableSize();
}
