#pragma once

// The process's one GPU context: the device, the program's shader library
// (every src/shaders file, handed over at creation) and the one command queue.
// Made on the first call of defaultContext() from any thread, never released.
// Without a usable device the context still exists; device() is then null and
// images made on it have no texture.

#include <memory>

#include "platform/gpu/Forward.h"

class KPMetalContext {
 public:
  static std::shared_ptr<KPMetalContext> defaultContext();

  const std::shared_ptr<plat::gpu::Device>& device() const { return device_; }
  const std::shared_ptr<plat::gpu::ShaderLibrary>& library() const { return library_; }
  const std::shared_ptr<plat::gpu::CommandQueue>& commandQueue() const { return commandQueue_; }

  // A new command buffer on the one queue; null without a device.
  std::shared_ptr<plat::gpu::CommandBuffer> newCommandBuffer() const;

  explicit KPMetalContext(std::shared_ptr<plat::gpu::Device> device);

 private:
  std::shared_ptr<plat::gpu::Device> device_;
  std::shared_ptr<plat::gpu::ShaderLibrary> library_;
  std::shared_ptr<plat::gpu::CommandQueue> commandQueue_;
};
