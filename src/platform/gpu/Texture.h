#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

class GpuWorker;

// A 2-D texture with one mip level. Made by Device::newTexture.
class Texture {
 public:
  Texture(std::shared_ptr<GpuWorker> worker, const TextureDescriptor& descriptor);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  bool valid() const { return name_ != 0; }
  PixelFormat pixelFormat() const { return descriptor_.pixelFormat; }
  uint32_t width() const { return descriptor_.width; }
  uint32_t height() const { return descriptor_.height; }
  uint32_t usage() const { return descriptor_.usage; }
  const std::string& label() const { return descriptor_.label; }
  bool isCpuShared() const { return descriptor_.cpuShared; }

  // Rows from the top; bytesPerRow at least width x pixel size. Takes effect
  // after all work committed before the call. False (and a log line) on a
  // region outside the texture or a short row length.
  bool replaceRegion(const Region& region, const void* bytes, size_t bytesPerRow);
  bool getBytes(void* bytes, size_t bytesPerRow, const Region& region) const;
  // The whole texture, rows packed.
  std::vector<uint8_t> readAll() const;

  // CPU-shared textures: the CPU copy, brought up to date with GPU writes of
  // work committed before the call. After CPU writes call unlockCpuContents
  // with true; the next command buffer that uses the texture uploads them.
  // Null for other textures.
  uint8_t* lockCpuContents();
  void unlockCpuContents(bool modified);
  size_t cpuBytesPerRow() const { return cpuBytesPerRow_; }

  // For the layer itself, on the GPU thread.
  unsigned glName() const { return name_; }
  unsigned framebuffer();
  void prepareForGpuUse();
  void markGpuWritten();

 private:
  bool checkRegion(const Region& region, size_t bytesPerRow, const char* what) const;
  void uploadOnGpu(const Region& region, const void* bytes, size_t bytesPerRow);

  std::shared_ptr<GpuWorker> worker_;
  TextureDescriptor descriptor_;
  unsigned name_ = 0;
  unsigned framebuffer_ = 0;
  size_t cpuBytesPerRow_ = 0;
  std::vector<uint8_t> cpuCopy_;
  std::mutex cpuMutex_;
  bool cpuDirty_ = false;
  bool gpuDirty_ = false;
};

}  // namespace plat::gpu
