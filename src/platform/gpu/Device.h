#pragma once

#include <memory>
#include <string>

#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

struct DisplayConnection {
  // 0 surfaceless (no window can be shown), 1 X11, 2 Wayland.
  int platform = 0;
  void* nativeDisplay = nullptr;
};

// The GPU. One per process, made on first use and never released.
class Device {
 public:
  // Chooses the display before the device exists (the window front end does;
  // tests and headless runs need not). False once the device exists.
  static bool configureDisplay(DisplayConnection connection);
  // Null (and a log line) when the machine has no OpenGL 4.5 core context.
  static std::shared_ptr<Device> systemDefault();

  std::string name() const;
  const Limits& limits() const;
  PixelFormatInfo pixelFormatInfo(PixelFormat format) const;

  // The one queue; every call answers the same queue.
  std::shared_ptr<CommandQueue> newCommandQueue() { return queue_; }
  std::shared_ptr<CommandQueue> commandQueue() { return queue_; }

  // Null (and a validation report) for a zero or oversized side, an invalid
  // format or a usage the format does not support.
  std::shared_ptr<Texture> newTexture(const TextureDescriptor& descriptor);
  std::shared_ptr<Buffer> newBuffer(size_t length);
  std::shared_ptr<Buffer> newBuffer(const void* bytes, size_t length);
  std::shared_ptr<SamplerState> newSamplerState(const SamplerDescriptor& descriptor);

  // The program's library, filled with the embedded shader sources at start.
  std::shared_ptr<ShaderLibrary> defaultLibrary() { return library_; }
  // Compiles every function of `source` now; null with the compiler's
  // messages in `error`.
  std::shared_ptr<ShaderLibrary> newLibraryWithSource(const std::string& source, std::string& error);
  // Null with the reason in `error` (missing function, wrong stage, link log).
  std::shared_ptr<RenderPipelineState> newRenderPipelineState(const RenderPipelineDescriptor& descriptor,
                                                              std::string& error);
  std::shared_ptr<ComputePipelineState> newComputePipelineState(const std::shared_ptr<Function>& function,
                                                                std::string& error);

  // For the layer itself.
  const std::shared_ptr<GpuWorker>& worker() const { return worker_; }

  explicit Device(std::shared_ptr<GpuWorker> worker);

 private:
  std::shared_ptr<GpuWorker> worker_;
  std::shared_ptr<CommandQueue> queue_;
  std::shared_ptr<ShaderLibrary> library_;
};

}  // namespace plat::gpu
