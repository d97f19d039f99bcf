/*
 * Turns camera frames into images by copying their bytes into one kept texture, which is replaced
 * when a frame's width or height differs. Frames of equal size therefore share one image, and a
 * returned image shows its frame only until the next upload.
 */
#include "effects/stylise/KPCameraTextureCache.h"

#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

KPCameraTextureCache::KPCameraTextureCache(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)) {}

std::shared_ptr<KPMetalImage> KPCameraTextureCache::imageForFrame(const plat::media::CameraFrame& frame) {
  const auto fail = [] {
    plat::logError("Unable to create Metal Image from camera");
    return std::shared_ptr<KPMetalImage>();
  };
  if (!frame.valid() || !context_ || !context_->device()) return fail();
  // Before the first frame this is an empty pointer, which takes the same branch as a changed size
  // and makes the texture.
  const auto& texture = image_ ? image_->texture() : nullptr;
  if (!texture || int(texture->width()) != frame.width || int(texture->height()) != frame.height) {
    plat::gpu::TextureDescriptor descriptor;
    descriptor.pixelFormat = plat::gpu::PixelFormat::BGRA8Unorm;
    descriptor.width = uint32_t(frame.width);
    descriptor.height = uint32_t(frame.height);
    descriptor.usage = plat::gpu::TextureUsage::ShaderRead;
    descriptor.label = "camera frame";
    auto made = context_->device()->newTexture(descriptor);
    if (!made || !made->valid()) return fail();
    image_ = KPMetalImage::createWithTextureNoCopy(std::move(made));
  }
  if (!image_->texture()->replaceRegion({0, 0, uint32_t(frame.width), uint32_t(frame.height)},
                                        frame.bytes->data(), size_t(frame.bytesPerRow)))
    return fail();
  // Reached only after a successful copy, so failed frames are not counted.
  ++uploads_;
  return image_;
}
