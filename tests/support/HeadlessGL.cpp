/*
 * Makes an OpenGL context through EGL with no window or surface behind it. create() stores the
 * display and then the context in the object as each is obtained, so a later failure cleans up
 * through the destructor.
 */
#include "support/HeadlessGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace testsupport {

std::unique_ptr<HeadlessGL> HeadlessGL::create(std::string& error) {
  // An extension function has to be looked up at run time, and the lookup can come back null.
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    error = "EGL has no eglGetPlatformDisplayEXT";
    return nullptr;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    error = "no surfaceless EGL display";
    return nullptr;
  }
  auto gl = std::make_unique<HeadlessGL>();
  gl->display_ = display;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL cannot bind the OpenGL API";
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  // No config is given, since there is no surface whose format it would have to match.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    error = "no OpenGL 4.5 core context";
    return nullptr;
  }
  gl->context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    error = "cannot make the context current";
    return nullptr;
  }
  return gl;
}

HeadlessGL::~HeadlessGL() {
  if (!display_) return;
  if (context_) {
    // EGL puts off destroying a context while it is current, so it is released first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  eglTerminate(display_);
}

std::string HeadlessGL::renderer() const {
  const auto* name = glGetString(GL_RENDERER);
  // glGetString can return null, from which a std::string must not be built.
  return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace testsupport
