#pragma once

#include <memory>

#include "platform/gpu/Device.h"

namespace plat::gpu {

// A window's drawable. The device must have been configured for the window
// system's display (Device::configureDisplay) before it was first made.
class WindowSurface {
 public:
  // nativeWindow: for X11 a pointer to the Window id, for Wayland the
  // wl_egl_window pointer. Null (and a log line) when EGL refuses the window.
  static std::unique_ptr<WindowSurface> create(const std::shared_ptr<Device>& device, void* nativeWindow);
  ~WindowSurface();
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  // Shows `texture` stretched over a drawable of the given size, after all
  // work committed before the call; row 0 of the texture at the window's top.
  void present(const std::shared_ptr<Texture>& texture, uint32_t drawableWidth, uint32_t drawableHeight);
  void setSwapInterval(int interval);

 private:
  WindowSurface(std::shared_ptr<GpuWorker> worker, void* surface);

  std::shared_ptr<GpuWorker> worker_;
  void* surface_ = nullptr;
};

}  // namespace plat::gpu
