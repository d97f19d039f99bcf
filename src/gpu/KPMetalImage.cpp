/*
 * Creates GPU images and funnels their operations into three private routines, runCopy(),
 * runPaste() and runFill(), which configure a cached filter and run it with this image as the
 * target. Each routine syncs shared memory before its pass, and again afterwards when it waited
 * for the result. The cached filters keep their settings between calls, so setting and running one
 * has to stay together. The passes hand the image over through shared_from_this(), so an image
 * must be owned by a shared_ptr, as the factories ensure.
 */
#include "gpu/KPMetalImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/oZImage.h"
#include "gpu/KPMTLCopyFilter.h"
#include "gpu/KPMTLFillFilter.h"
#include "gpu/KPMTLPasteFilter.h"
#include "gpu/KPMetalImageReadback.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Device.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/RasterCodec.h"

using namespace plat::gpu;

namespace {

// Guards the double-to-integer conversion; the device refuses oversized sides.
constexpr double kLargestSide = 1 << 20;

// Turns a requested side into whole pixels: 12.9 becomes 12, while 0.5 with a minimum of 1 becomes
// 1. NaN, infinities and values below the minimum give the minimum, and large values stop at
// 1048576. The checks come before the cast because converting a double that does not fit into
// uint32_t is undefined behaviour.
uint32_t pixelSide(double side, uint32_t minimum) {
  if (!std::isfinite(side) || side < minimum) return minimum;
  return static_cast<uint32_t>(std::min(std::trunc(side), kLargestSide));
}

}  // namespace

KPMetalImage::KPMetalImage() : context_(KPMetalContext::defaultContext()) {}

// Defined here, where BitmapContext is a complete type, because the unique_ptr in createdContext_
// cannot delete a type that is only forward declared.
KPMetalImage::~KPMetalImage() = default;

// Common end of the factories that take a size. The result is never null, so callers can use it at
// once, but its texture may be. The format is recorded before the device check, so even an image
// without a texture reports the format it was asked for.
std::shared_ptr<KPMetalImage> KPMetalImage::createWithDescriptor(TextureDescriptor descriptor,
                                                                 PixelFormat recordedFormat) {
  auto image = std::make_shared<KPMetalImage>();
  image->pixelFormat_ = recordedFormat;
  const auto& device = image->context_->device();
  if (!device) return image;
  if (descriptor.width == 0 || descriptor.height == 0) {
    plat::logWarning("KPMetalImage: no texture for a {} x {} image", descriptor.width, descriptor.height);
    return image;
  }
  image->texture_ = device->newTexture(descriptor);
  if (!image->texture_) plat::logWarning("KPMetalImage: texture creation failed");
  return image;
}

std::shared_ptr<Texture> KPMetalImage::newRgba8Texture(uint32_t width, uint32_t height) const {
  const auto& device = context_->device();
  if (!device || width == 0 || height == 0) return nullptr;
  TextureDescriptor descriptor;
  descriptor.width = width;
  descriptor.height = height;
  descriptor.usage = kDefaultUsage;
  descriptor.label = "KPMetalImage";
  return device->newTexture(descriptor);
}

// The minimum of 1 sets this factory apart from the others: a size of 0 x 0 makes a 1 x 1 texture
// here, where the others produce an image without one.
std::shared_ptr<KPMetalImage> KPMetalImage::createWithSize(plat::Size size) {
  TextureDescriptor descriptor;
  descriptor.width = pixelSide(size.width, 1);
  descriptor.height = pixelSide(size.height, 1);
  descriptor.usage = kDefaultUsage;
  descriptor.label = "KPMetalImage";
  return createWithDescriptor(descriptor, PixelFormat::RGBA8Unorm);
}

std::shared_ptr<KPMetalImage> KPMetalImage::createWithSizeAndUsage(plat::Size size, uint32_t usage) {
  return createSingleChannelWithSizePixelFormatAndUsage(size, PixelFormat::RGBA8Unorm, usage);
}

std::shared_ptr<KPMetalImage> KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage(
    plat::Size size, PixelFormat pixelFormat, uint32_t usage) {
  TextureDescriptor descriptor;
  descriptor.pixelFormat = pixelFormat;
  descriptor.width = pixelSide(size.width, 0);
  descriptor.height = pixelSide(size.height, 0);
  descriptor.usage = usage;
  descriptor.label = "KPMetalImage";
  return createWithDescriptor(descriptor, pixelFormat);
}

std::shared_ptr<KPMetalImage> KPMetalImage::createWithImage(const oZImage& image) {
  auto result = createSingleChannelWithSizePixelFormatAndUsage(
      plat::Size{double(image.width()), double(image.height())}, PixelFormat::RGBA8Unorm, kDefaultUsage);
  // Does nothing when the texture could not be made, so the result is then an image without a
  // texture.
  result->updateTexture(image);
  return result;
}

std::shared_ptr<KPMetalImage> KPMetalImage::createWithCIImage(const plat::graphics::Image& image) {
  auto result = createWithSizeAndUsage(plat::Size{double(image.pixelWidth()), double(image.pixelHeight())},
                                       kReadWriteRenderUsage);
  if (result->texture_) {
    // Passes the picture's own row stride, since its rows may be longer than width x 4 bytes.
    result->texture_->replaceRegion({0, 0, result->texture_->width(), result->texture_->height()},
                                    image.pixels().data(), size_t(image.bytesPerRow()));
  }
  return result;
}

std::shared_ptr<KPMetalImage> KPMetalImage::createWithShareableMemoryWithSize(plat::Size size) {
  TextureDescriptor descriptor;
  descriptor.width = pixelSide(size.width, 0);
  descriptor.height = pixelSide(size.height, 0);
  descriptor.usage = kDefaultUsage;
  descriptor.cpuShared = true;
  descriptor.label = "KPMetalImage shared";
  auto image = createWithDescriptor(descriptor, PixelFormat::RGBA8Unorm);
  // Set only when the texture exists. rawData() relies on this and uses texture_ without a null
  // check whenever the flag is true.
  image->sharedMemory_ = image->texture_ != nullptr;
  return image;
}

std::shared_ptr<KPMetalImage> KPMetalImage::createCoreVideoImageWithSize(plat::Size size) {
  TextureDescriptor descriptor;
  descriptor.width = pixelSide(size.width, 0);
  descriptor.height = pixelSide(size.height, 0);
  descriptor.usage = kDefaultUsage;
  descriptor.cpuShared = true;
  descriptor.label = "KPMetalImage pixel buffer";
  // The recorded format stays Invalid although the texture has a real one, so code that needs the
  // actual format has to ask the texture, as getPixelRepresentation() does.
  auto image = createWithDescriptor(descriptor, PixelFormat::Invalid);
  // As with sharedMemory_, the flag implies a texture, which lock() and unlock() depend on.
  image->coreVideo_ = image->texture_ != nullptr;
  return image;
}

std::shared_ptr<KPMetalImage> KPMetalImage::createWithTexture(const std::shared_ptr<Texture>& texture) {
  auto image = std::make_shared<KPMetalImage>();
  if (!texture) return image;
  image->texture_ = image->newRgba8Texture(texture->width(), texture->height());
  // The source is wrapped in a temporary image because copyImage() works between images. The copy
  // is committed but not waited for, so it is ordered before later work on the same queue, while
  // the CPU cannot assume it has finished.
  if (image->texture_) image->copyImage(createWithTextureNoCopy(texture));
  return image;
}

std::shared_ptr<KPMetalImage> KPMetalImage::createWithTextureNoCopy(std::shared_ptr<Texture> texture) {
  auto image = std::make_shared<KPMetalImage>();
  image->texture_ = std::move(texture);
  return image;
}

// Called before the lock is taken and before source is dereferenced, so a null source or a missing
// texture on either side ends in a warning and an unchanged target.
bool KPMetalImage::hasSourceAndTarget(const std::shared_ptr<KPMetalImage>& source) const {
  if (texture_ && source && source->texture_) return true;
  plat::logWarning("KPMetalImage: copy or paste without a source or target texture skipped");
  return false;
}

plat::Size KPMetalImage::size() const {
  if (!texture_) return {0, 0};
  return {double(texture_->width()), double(texture_->height())};
}

// The lock and unlock pair is run for its effects: locking brings the bytes up to date with
// committed GPU work, and unlocking with true marks them as written, so the next GPU use uploads
// them. Callers write through the pointer after this returns, and the sync before the next
// operation picks up those writes.
uint8_t* KPMetalImage::rawData() {
  if (!sharedMemory_) return nullptr;
  uint8_t* bytes = texture_->lockCpuContents();
  texture_->unlockCpuContents(true);
  return bytes;
}

void KPMetalImage::syncSharedMemory() {
  if (sharedMemory_) rawData();
}

plat::graphics::BitmapContext* KPMetalImage::createContextIfData() {
  // Called even when the context already exists, because this is what refreshes the bytes the
  // context draws over.
  uint8_t* bytes = rawData();
  if (!bytes) return nullptr;
  // The context is built over the pointer from the first call and reused, so it depends on the
  // texture keeping its CPU bytes at the same address. loadImage() drops it when the texture is
  // replaced.
  if (!createdContext_) {
    const size_t length = texture_->cpuBytesPerRow() * texture_->height();
    createdContext_ = plat::graphics::BitmapContext::createWithData(
        {bytes, length}, int(texture_->width()), int(texture_->height()), int(texture_->cpuBytesPerRow()),
        {plat::graphics::BitmapKind::NoAlphaSkipLast, plat::graphics::Origin::BottomLeft, 1.0});
  }
  return createdContext_.get();
}

void KPMetalImage::updateTexture(const oZImage& image) {
  if (!texture_ || image.isEmpty()) return;
  // The size must match exactly because the upload covers the whole texture with a stride of width
  // x 4; other sizes would read the wrong rows or run past the pixel array.
  if (uint32_t(image.width()) != texture_->width() || uint32_t(image.height()) != texture_->height()) return;
  texture_->replaceRegion({0, 0, texture_->width(), texture_->height()}, image.pixelArray(),
                          size_t(image.width()) * 4);
}

// Replaces the texture even when no new one can be made: negative sides are clamped to 0,
// newRgba8Texture() answers null for them, and the image ends up without a texture rather than
// with its old content.
void KPMetalImage::loadImage(const oZImage& image) {
  auto texture = newRgba8Texture(uint32_t(std::max(0, image.width())), uint32_t(std::max(0, image.height())));
  // The new texture is a plain one: what viewed the old memory goes with it.
  createdContext_.reset();
  sharedMemory_ = false;
  coreVideo_ = false;
  texture_ = texture;
  updateTexture(image);
}

std::shared_ptr<oZImage> KPMetalImage::getPixelRepresentation() {
  if (!texture_) return nullptr;
  // Asks the texture rather than pixelFormat_, which stays Invalid for pixel-buffer images and for
  // images wrapped around an existing texture.
  const auto format = texture_->pixelFormat();
  if (format != PixelFormat::RGBA8Unorm) {
    plat::logWarning("KPMetalImage: no CPU copy of a {} image", pixelFormatName(format));
    return nullptr;
  }
  const int width = int(texture_->width());
  const int height = int(texture_->height());
  auto result = std::make_shared<oZImage>(width, height);
  if (result->isEmpty()) return nullptr;
  // The sides are widened before multiplying, because the byte count can exceed an int: 30000 x
  // 30000 x 4 is 3,600,000,000.
  const std::span<uint8_t> bytes(result->pixelArray(), size_t(width) * size_t(height) * 4);
  if (!KPMetalImageReadback::readRGBA8(shared_from_this(), bytes)) return nullptr;
  return result;
}

// The duplicate is made by createWithSize(), so it is a plain image even when this one is
// CPU-shared. Without a texture here, size() is 0 x 0, the duplicate gets a 1 x 1 texture and the
// copy is skipped with a warning.
std::shared_ptr<KPMetalImage> KPMetalImage::createDuplicate() {
  auto duplicate = createWithSize(size());
  duplicate->copyImage(shared_from_this());
  return duplicate;
}

// Every copy and flip ends here. A command buffer means the pass is only encoded on it and wait is
// ignored; a null one means the filter runs by itself and wait decides whether to block. The lock
// belongs to the target image only, so it does not keep other threads from changing the source.
void KPMetalImage::runCopy(const std::shared_ptr<KPMetalImage>& source, int channels, bool flipH, bool flipV,
                           bool wait, const std::shared_ptr<CommandBuffer>& commandBuffer,
                           std::optional<plat::gpu::Region> region) {
  if (!hasSourceAndTarget(source)) return;
  std::lock_guard guard(lock_);
  // Both images are synced before the pass is encoded: the source so that its CPU writes are
  // copied, the target so that CPU writes in pixels or channels this pass leaves alone are kept.
  source->syncSharedMemory();
  syncSharedMemory();
  if (!copyFilter_) copyFilter_ = std::make_shared<KPMTLCopyFilter>(context_);
  copyFilter_->setFlipH(flipH);
  copyFilter_->setFlipV(flipV);
  copyFilter_->setChannels(channels);
  copyFilter_->setScissor(region);
  if (commandBuffer) {
    copyFilter_->setWaitForCompletion(false);
    copyFilter_->filterImageOnTargetCommandBuffer(source, shared_from_this(), commandBuffer);
  } else {
    copyFilter_->setWaitForCompletion(wait);
    copyFilter_->filterImageOnTarget(source, shared_from_this());
    // Only after waiting is the result finished, so only then can the CPU bytes be refreshed with
    // it. Without the wait, a later rawData() does this.
    if (wait) syncSharedMemory();
  }
  // The filter lives as long as the image, so the flips and the region are cleared to keep them
  // from carrying over into another use.
  copyFilter_->setFlipH(false);
  copyFilter_->setFlipV(false);
  copyFilter_->setScissor(std::nullopt);
}

void KPMetalImage::copyImage(const std::shared_ptr<KPMetalImage>& source) {
  copyChannelsChannels(source, 15);
}

void KPMetalImage::copyImageWaitUntilCompleted(const std::shared_ptr<KPMetalImage>& source, bool wait) {
  copyChannelsChannelsWaitUntilCompleted(source, 15, wait);
}

void KPMetalImage::copyImageCommandBuffer(const std::shared_ptr<KPMetalImage>& source,
                                          const std::shared_ptr<CommandBuffer>& commandBuffer) {
  copyChannelsChannelsCommandBuffer(source, 15, commandBuffer);
}

void KPMetalImage::copyImageInsideRegion(const std::shared_ptr<KPMetalImage>& source,
                                         const plat::gpu::Region& region) {
  runCopy(source, 15, false, false, false, nullptr, region);
}

void KPMetalImage::copyChannelsChannels(const std::shared_ptr<KPMetalImage>& source, int channels) {
  runCopy(source, channels, false, false, false, nullptr);
}

void KPMetalImage::copyChannelsChannelsWaitUntilCompleted(const std::shared_ptr<KPMetalImage>& source,
                                                          int channels, bool wait) {
  runCopy(source, channels, false, false, wait, nullptr);
}

void KPMetalImage::copyChannelsChannelsCommandBuffer(const std::shared_ptr<KPMetalImage>& source,
                                                     int channels,
                                                     const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // A null buffer has to stop here, because runCopy() reads null as a request to run and commit a
  // pass of its own.
  if (!commandBuffer) return;
  runCopy(source, channels, false, false, false, commandBuffer);
}

// Follows the same steps as runCopy(): check, lock, sync both images, then encode on the given
// buffer or run alone. The target's content matters here too, since a paste composites over it.
void KPMetalImage::runPaste(const std::shared_ptr<KPMetalImage>& source, bool premultiplied, bool wait,
                            const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!hasSourceAndTarget(source)) return;
  std::lock_guard guard(lock_);
  source->syncSharedMemory();
  syncSharedMemory();
  if (!pasteFilter_) pasteFilter_ = std::make_shared<KPMTLPasteFilter>(context_);
  pasteFilter_->setPremultiplied(premultiplied);
  if (commandBuffer) {
    pasteFilter_->setWaitForCompletion(false);
    pasteFilter_->filterImageOnTargetCommandBuffer(source, shared_from_this(), commandBuffer);
  } else {
    pasteFilter_->setWaitForCompletion(wait);
    pasteFilter_->filterImageOnTarget(source, shared_from_this());
    if (wait) syncSharedMemory();
  }
}

void KPMetalImage::pasteImageBlendMode(const std::shared_ptr<KPMetalImage>& source, int mode) {
  pasteImageBlendModeWaitUntilCompleted(source, mode, false);
}

void KPMetalImage::pasteImageBlendModeWaitUntilCompleted(const std::shared_ptr<KPMetalImage>& source,
                                                         int mode, bool wait) {
  // runPaste() and copyImage() lock again on the same thread, which works only because lock_ is a
  // recursive mutex.
  std::lock_guard guard(lock_);
  if (mode == 0) {
    copyImage(source);
    return;
  }
  // Only mode 2 selects the premultiplied form. Any other nonzero value is pasted as straight
  // alpha, so mode 3 behaves like mode 1.
  runPaste(source, mode == 2, wait, nullptr);
}

void KPMetalImage::pasteImageBlendModeCommandBuffer(const std::shared_ptr<KPMetalImage>& source, int mode,
                                                    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // Checked before the mode is looked at, since runPaste() would take a null buffer as a request
  // to commit its own work.
  if (!commandBuffer) return;
  std::lock_guard guard(lock_);
  if (mode == 0) {
    copyImageCommandBuffer(source, commandBuffer);
    return;
  }
  runPaste(source, mode == 2, false, commandBuffer);
}

void KPMetalImage::flipImageFlipHFlipV(const std::shared_ptr<KPMetalImage>& source, bool flipH, bool flipV) {
  runCopy(source, 15, flipH, flipV, false, nullptr);
}

void KPMetalImage::flipImageFlipHFlipVWaitUntilCompleted(const std::shared_ptr<KPMetalImage>& source,
                                                         bool flipH, bool flipV, bool wait) {
  runCopy(source, 15, flipH, flipV, wait, nullptr);
}

// Takes no lock itself; the component fills with a wait flag or a command buffer take it before
// calling. The filter's settings are shared by all fills of this image, so unlocked fills on one
// image must not overlap between threads. There is no source, so only the target needs a texture
// and a sync.
void KPMetalImage::runFill(const plat::graphics::Color& color, int channels, bool wait,
                           const std::shared_ptr<CommandBuffer>& commandBuffer,
                           std::optional<plat::gpu::Region> region) {
  if (!texture_) return;
  // Uploads pending CPU writes first, so that they land before the fill instead of over it, and
  // survive outside the region or in channels the fill leaves out.
  syncSharedMemory();
  if (!fillFilter_) fillFilter_ = std::make_shared<KPMTLFillFilter>(context_);
  fillFilter_->setChannels(channels);
  fillFilter_->setFillColor(color);
  fillFilter_->setScissor(region);
  if (commandBuffer) {
    fillFilter_->setWaitForCompletion(false);
    fillFilter_->filterImageOnTargetCommandBuffer(nullptr, shared_from_this(), commandBuffer);
  } else {
    fillFilter_->setWaitForCompletion(wait);
    fillFilter_->filterImageOnTarget(nullptr, shared_from_this());
    if (wait) syncSharedMemory();
  }
  fillFilter_->setScissor(std::nullopt);
}

void KPMetalImage::fillWithColorRedGreenBlueAlphaChannels(float red, float green, float blue, float alpha,
                                                          int channels) {
  fillWithColorChannels(plat::graphics::Color{red, green, blue, alpha}, channels);
}

void KPMetalImage::fillWithColorChannels(const plat::graphics::Color& color, int channels) {
  runFill(color, channels, false, nullptr);
}

void KPMetalImage::fillWithColorChannelsInsideRegion(const plat::graphics::Color& color, int channels,
                                                     const plat::gpu::Region& region) {
  runFill(color, channels, false, nullptr, region);
}

void KPMetalImage::fillWithColorChannelsWaitUntilCompleted(const plat::graphics::Color& color, int channels,
                                                           bool wait) {
  runFill(color, channels, wait, nullptr);
}

void KPMetalImage::fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(float red, float green,
                                                                            float blue, float alpha,
                                                                            int channels, bool wait) {
  std::lock_guard guard(lock_);
  runFill(plat::graphics::Color{red, green, blue, alpha}, channels, wait, nullptr);
}

void KPMetalImage::fillWithColorRedGreenBlueAlphaChannelsCommandBuffer(
    float red, float green, float blue, float alpha, int channels,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!commandBuffer) return;
  std::lock_guard guard(lock_);
  runFill(plat::graphics::Color{red, green, blue, alpha}, channels, false, commandBuffer);
}

// The extra bytes let callers step through padded rows: with a width of 100 and a stride of 512,
// the result is 512 - 400 = 112, to be skipped after each row's pixels.
uint8_t* KPMetalImage::lock(int& extraBytesPerRow) {
  if (!coreVideo_) return nullptr;
  uint8_t* bytes = texture_->lockCpuContents();
  extraBytesPerRow = int(texture_->cpuBytesPerRow()) - int(texture_->width()) * 4;
  return bytes;
}

void KPMetalImage::unlock() {
  // Passing true reports the CPU bytes as changed, so that they reach the GPU.
  if (coreVideo_) texture_->unlockCpuContents(true);
}

// Adding alignment - 1 and clearing the low bits rounds up: 100 with 64 gives 163, then 128, while
// 128 stays 128. The mask works only for powers of two. An alignment of 0 returns the value
// unchanged.
uint64_t KPMetalImage::alignUpAlignment(uint64_t value, uint64_t alignment) {
  if (alignment == 0) return value;
  return (value + alignment - 1) & ~(alignment - 1);
}

bool KPMetalImage::saveToPhotosWithTransparencyAtPath(bool transparency, const std::filesystem::path& path) {
  return saveToPhotosWithTransparencyAtPathQuality(transparency, path, 1.0);
}

// Transparency decides both the picture and the file format, because JPEG cannot store alpha. The
// read-back may block until earlier GPU work is done. Encoding finishes in memory before the path
// is touched, so a failed encode leaves an existing file as it was.
bool KPMetalImage::saveToPhotosWithTransparencyAtPathQuality(bool transparency,
                                                             const std::filesystem::path& path,
                                                             double quality) {
  auto pixels = getPixelRepresentation();
  if (!pixels) return false;
  auto picture = transparency ? pixels->getAlphaBlendedUIImage() : pixels->getUIImage();
  if (!picture) return false;
  const auto format = transparency ? plat::imageio::ImageFormat::Png : plat::imageio::ImageFormat::Jpeg;
  auto data = plat::imageio::RasterCodec::encode(*picture, format, quality);
  if (!data) {
    plat::logError("KPMetalImage: cannot encode {}", path.string());
    return false;
  }
  return plat::AtomicFile::write(path, *data);
}
