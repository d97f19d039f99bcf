#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

class GpuWorker;

// A texture the image kernels keep between runs for intermediate results;
// lives on the GPU thread, remade when the size or format changes.
class ScratchTexture {
 public:
  explicit ScratchTexture(std::shared_ptr<GpuWorker> worker) : worker_(std::move(worker)) {}
  ~ScratchTexture();
  ScratchTexture(const ScratchTexture&) = delete;
  ScratchTexture& operator=(const ScratchTexture&) = delete;

  // On the GPU thread.
  // layers 0 makes a 2-D texture, 1 or more a 2-D array.
  unsigned ensure(uint32_t width, uint32_t height, PixelFormat format, uint32_t layers = 0);

 private:
  std::shared_ptr<GpuWorker> worker_;
  unsigned name_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t layers_ = 0;
  PixelFormat format_ = PixelFormat::Invalid;
};

class Texture;

// Checks shared by the kernels; reports through the validation handler.
bool checkKernelTextures(const char* kernel, const std::shared_ptr<Texture>& source,
                         const std::shared_ptr<Texture>& destination, bool sameSize);

}  // namespace plat::gpu
