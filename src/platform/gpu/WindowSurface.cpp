/*
 * Shows textures in a native window through an EGL surface. create picks a config and makes the
 * surface, and present stretches a texture over the drawable area and swaps. Every EGL call runs
 * on the GPU thread. setSwapInterval and present bind the surface to the worker's context only for
 * their own job and then unbind it, so the context is current without a surface between jobs.
 */
#include "platform/gpu/WindowSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/foundation/Log.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

std::unique_ptr<WindowSurface> WindowSurface::create(const std::shared_ptr<Device>& device,
                                                     void* nativeWindow) {
  // A missing device or window gives null without a log line.
  if (!device || !nativeWindow) return nullptr;
  auto worker = device->worker();
  // Both are filled in by the lambda through references, which is sound because runSync waits for
  // it to finish.
  EGLSurface surface = EGL_NO_SURFACE;
  EGLint error = EGL_SUCCESS;
  // EGL's error is per thread: read it on the GPU thread.
  worker->runSync([&] {
    EGLDisplay display = worker->eglDisplay();
    // EGL treats the colour sizes as minimums, so the chosen config may have more bits than asked
    // for.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 0,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, and then reports no error. EGL_BAD_CONFIG stands
    // in for it so that the log does not show a success code.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count == 0) {
      const EGLint reported = eglGetError();
      error = reported == EGL_SUCCESS ? EGL_BAD_CONFIG : reported;
      return;
    }
    surface = eglCreatePlatformWindowSurface(display, config, nativeWindow, nullptr);
    if (surface == EGL_NO_SURFACE) error = eglGetError();
  });
  if (surface == EGL_NO_SURFACE) {
    logError("GPU: EGL refused the window surface (0x{:x})", error);
    return nullptr;
  }
  return std::unique_ptr<WindowSurface>(new WindowSurface(std::move(worker), surface));
}

WindowSurface::WindowSurface(std::shared_ptr<GpuWorker> worker, void* surface)
    : worker_(std::move(worker)), surface_(surface) {}

WindowSurface::~WindowSurface() {
  // Waits, so the surface is gone before the caller goes on, for instance to close the native
  // window.
  worker_->runSync([&] { eglDestroySurface(worker_->eglDisplay(), surface_); });
}

void WindowSurface::setSwapInterval(int interval) {
  worker_->post([worker = worker_, surface = surface_, interval] {
    EGLDisplay display = worker->eglDisplay();
    // eglSwapInterval acts on the surface bound to the current context, so this one has to be
    // bound first.
    if (!eglMakeCurrent(display, surface, surface, worker->eglContext())) return;
    eglSwapInterval(display, interval);
    // Lets go of the surface but keeps the context current, as later GL work on this thread needs
    // it.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, worker->eglContext());
  });
}

void WindowSurface::present(const std::shared_ptr<Texture>& texture, uint32_t drawableWidth,
                            uint32_t drawableHeight) {
  // The check also keeps framebuffer() from returning 0, which would make the window the source of
  // its own blit.
  if (!texture || !texture->valid()) return;
  // Holding the shared pointer keeps the texture alive until its frame is drawn; the caller does
  // not wait.
  worker_->post([worker = worker_, surface = surface_, texture, drawableWidth, drawableHeight] {
    EGLDisplay display = worker->eglDisplay();
    if (!eglMakeCurrent(display, surface, surface, worker->eglContext())) {
      logError("GPU: cannot draw into the window surface (0x{:x})", eglGetError());
      return;
    }
    // The context was first made current without a surface, and Mesa then
    // leaves the window's default framebuffer with no usable draw buffer
    // (every frame comes out black) until one is named.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // Scissor and colour mask also limit blits, and earlier work on the shared context may have
    // left either set.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The window's first row is at the bottom of GL's default framebuffer:
    // the only place the layer flips.
    glBlitNamedFramebuffer(texture->framebuffer(), 0, 0, 0, GLint(texture->width()), GLint(texture->height()),
                           0, GLint(drawableHeight), GLint(drawableWidth), 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Has to come before the unbinding below, while the surface is still current.
    eglSwapBuffers(display, surface);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, worker->eglContext());
  });
}

}  // namespace plat::gpu
