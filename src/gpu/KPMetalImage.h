#pragma once

// The GPU image: one 2-D texture (RGBA8 unless a one-channel format is asked
// for) and what backs it, with copy, channel copy, paste, mirror and fill
// operations run through passes of its own made on first use, and read-back
// to an oZImage.
//
// Operations that take a command buffer only encode on it (no wait, no
// commit); the others commit a command buffer of their own and wait only when
// asked. The copy, paste, mirror and the component fills with a wait flag or a
// command buffer hold the image's recursive lock while they set and run their
// pass; fillWithColorChannels takes no lock.
//
// Shared-memory and pixel-buffer images are CPU-shared textures. For a
// shared-memory image, rawData() and createContextIfData() bring its bytes up
// to date with GPU work committed before the call; every operation of this
// class that reads or writes the image first hands CPU writes to the GPU, and
// a waiting operation that writes it brings the bytes up to date afterwards.
// So the protocol "waiting copy in, draw on the CPU, waiting copy out" holds.
// Pixel-buffer images do the same through lock() and unlock().
//
// Make images through the create... factories; they answer an image without
// a texture (size zero, and a log line) when the GPU cannot make one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "gpu/KPMetalContext.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"

class oZImage;
class KPMTLCopyFilter;
class KPMTLFillFilter;
class KPMTLPasteFilter;

class KPMetalImage : public std::enable_shared_from_this<KPMetalImage> {
 public:
  static constexpr uint32_t kDefaultUsage =
      plat::gpu::TextureUsage::ShaderRead | plat::gpu::TextureUsage::RenderTarget;
  static constexpr uint32_t kReadWriteRenderUsage = kDefaultUsage | plat::gpu::TextureUsage::ShaderWrite;

  // RGBA8, usage 5; each side truncated and at least 1.
  static std::shared_ptr<KPMetalImage> createWithSize(plat::Size size);
  // RGBA8 with the given usage; sides truncated, no minimum.
  static std::shared_ptr<KPMetalImage> createWithSizeAndUsage(plat::Size size, uint32_t usage);
  static std::shared_ptr<KPMetalImage> createSingleChannelWithSizePixelFormatAndUsage(
      plat::Size size, plat::gpu::PixelFormat pixelFormat, uint32_t usage);
  // The CPU image's pixels, rows from the top, usage 5.
  static std::shared_ptr<KPMetalImage> createWithImage(const oZImage& image);
  // A decoded picture's stored pixels (straight RGBA8), usage 7.
  static std::shared_ptr<KPMetalImage> createWithCIImage(const plat::graphics::Image& image);
  static std::shared_ptr<KPMetalImage> createWithShareableMemoryWithSize(plat::Size size);
  static std::shared_ptr<KPMetalImage> createCoreVideoImageWithSize(plat::Size size);
  // A new RGBA8 texture of the texture's size with a copy of it (not waited for).
  static std::shared_ptr<KPMetalImage> createWithTexture(const std::shared_ptr<plat::gpu::Texture>& texture);
  // Shares the texture itself.
  static std::shared_ptr<KPMetalImage> createWithTextureNoCopy(std::shared_ptr<plat::gpu::Texture> texture);

  KPMetalImage();
  ~KPMetalImage();
  KPMetalImage(const KPMetalImage&) = delete;
  KPMetalImage& operator=(const KPMetalImage&) = delete;

  plat::Size size() const;
  const std::shared_ptr<plat::gpu::Texture>& texture() const { return texture_; }
  plat::gpu::PixelFormat pixelFormat() const { return pixelFormat_; }
  // The CPU bytes of a shared-memory image (rows of width x 4 bytes), current
  // with GPU work committed before the call; what is written through it is
  // uploaded before the next command buffer that uses the image. Null for
  // other images.
  uint8_t* rawData();

  // Uploads the pixels when the sizes match exactly; otherwise nothing.
  void updateTexture(const oZImage& image);
  // Replaces the texture by a new RGBA8 one holding the pixels.
  void loadImage(const oZImage& image);
  // A CPU copy; for images other than pixel-buffer ones it first waits for all
  // GPU work committed before. Null without a texture or for a format other
  // than RGBA8.
  std::shared_ptr<oZImage> getPixelRepresentation();

  std::shared_ptr<KPMetalImage> createDuplicate();

  void copyImage(const std::shared_ptr<KPMetalImage>& source);
  void copyImageWaitUntilCompleted(const std::shared_ptr<KPMetalImage>& source, bool wait);
  void copyImageCommandBuffer(const std::shared_ptr<KPMetalImage>& source,
                              const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // Writes only `region` of this image, each pixel as the whole copy does.
  void copyImageInsideRegion(const std::shared_ptr<KPMetalImage>& source, const plat::gpu::Region& region);
  void copyChannelsChannels(const std::shared_ptr<KPMetalImage>& source, int channels);
  void copyChannelsChannelsWaitUntilCompleted(const std::shared_ptr<KPMetalImage>& source, int channels,
                                              bool wait);
  void copyChannelsChannelsCommandBuffer(const std::shared_ptr<KPMetalImage>& source, int channels,
                                         const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  // Mode 0 copies (the wait-flag form then does not wait); 1 composites a
  // straight-alpha source, 2 a premultiplied one.
  void pasteImageBlendMode(const std::shared_ptr<KPMetalImage>& source, int mode);
  void pasteImageBlendModeWaitUntilCompleted(const std::shared_ptr<KPMetalImage>& source, int mode,
                                             bool wait);
  void pasteImageBlendModeCommandBuffer(const std::shared_ptr<KPMetalImage>& source, int mode,
                                        const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  void flipImageFlipHFlipV(const std::shared_ptr<KPMetalImage>& source, bool flipH, bool flipV);
  void flipImageFlipHFlipVWaitUntilCompleted(const std::shared_ptr<KPMetalImage>& source, bool flipH,
                                             bool flipV, bool wait);

  void fillWithColorRedGreenBlueAlphaChannels(float red, float green, float blue, float alpha, int channels);
  void fillWithColorChannels(const plat::graphics::Color& color, int channels);
  void fillWithColorChannelsWaitUntilCompleted(const plat::graphics::Color& color, int channels, bool wait);
  void fillWithColorChannelsInsideRegion(const plat::graphics::Color& color, int channels,
                                         const plat::gpu::Region& region);
  void fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(float red, float green, float blue,
                                                                float alpha, int channels, bool wait);
  void fillWithColorRedGreenBlueAlphaChannelsCommandBuffer(
      float red, float green, float blue, float alpha, int channels,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  // Shared-memory images: a drawing context over rawData() (opaque pixels, the
  // fourth byte skipped; origin at the bottom-left, so callers flip to draw
  // top-down), made once and owned by the image. Null for other images.
  plat::graphics::BitmapContext* createContextIfData();

  // Pixel-buffer images: the CPU bytes, with the bytes beyond width x 4 at the
  // end of each row in extraBytesPerRow; unlock() after CPU writes. Null (and
  // extraBytesPerRow untouched) for other images.
  uint8_t* lock(int& extraBytesPerRow);
  void unlock();
  bool isCoreVideoImage() const { return coreVideo_; }

  // The smallest multiple of a power-of-two alignment not below value.
  static uint64_t alignUpAlignment(uint64_t value, uint64_t alignment);

  // Reads the image back and writes PNG (with transparency) or JPEG at the
  // quality, atomically. False (and a log line) when it cannot.
  bool saveToPhotosWithTransparencyAtPath(bool transparency, const std::filesystem::path& path);
  bool saveToPhotosWithTransparencyAtPathQuality(bool transparency, const std::filesystem::path& path,
                                                 double quality);

 private:
  static std::shared_ptr<KPMetalImage> createWithDescriptor(plat::gpu::TextureDescriptor descriptor,
                                                            plat::gpu::PixelFormat recordedFormat);
  void runCopy(const std::shared_ptr<KPMetalImage>& source, int channels, bool flipH, bool flipV, bool wait,
               const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
               std::optional<plat::gpu::Region> region = std::nullopt);
  void runPaste(const std::shared_ptr<KPMetalImage>& source, bool premultiplied, bool wait,
                const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void runFill(const plat::graphics::Color& color, int channels, bool wait,
               const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
               std::optional<plat::gpu::Region> region = std::nullopt);
  // Shared-memory images: hands CPU writes to the next GPU use after reading
  // back GPU writes committed before.
  void syncSharedMemory();
  bool hasSourceAndTarget(const std::shared_ptr<KPMetalImage>& source) const;
  std::shared_ptr<plat::gpu::Texture> newRgba8Texture(uint32_t width, uint32_t height) const;

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::Texture> texture_;
  plat::gpu::PixelFormat pixelFormat_ = plat::gpu::PixelFormat::Invalid;
  bool sharedMemory_ = false;
  bool coreVideo_ = false;
  std::unique_ptr<plat::graphics::BitmapContext> createdContext_;
  std::shared_ptr<KPMTLCopyFilter> copyFilter_;
  std::shared_ptr<KPMTLFillFilter> fillFilter_;
  std::shared_ptr<KPMTLPasteFilter> pasteFilter_;
  std::recursive_mutex lock_;
};
