/*
 * Compiles one shader stage at most once, on the GPU thread, and keeps the shader or its error
 * text for later calls.
 */
#include "platform/gpu/Function.h"

#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"

namespace plat::gpu {

namespace {

GLenum glStage(FunctionType type) {
  switch (type) {
    case FunctionType::Vertex:
      return GL_VERTEX_SHADER;
    case FunctionType::Fragment:
      return GL_FRAGMENT_SHADER;
    case FunctionType::Kernel:
      break;
  }
  return GL_COMPUTE_SHADER;
}

}  // namespace

Function::Function(std::shared_ptr<GpuWorker> worker, std::string name, FunctionType type, std::string source)
    : worker_(std::move(worker)), name_(std::move(name)), type_(type), source_(std::move(source)) {}

Function::~Function() {
  // Captures the shader name by value, since the task can outlive this object.
  worker_->post([shader = shader_] {
    if (shader) glDeleteShader(shader);
  });
}

unsigned Function::glShader(std::string& error) {
  std::lock_guard lock(mutex_);
  if (!attempted_) {
    attempted_ = true;
    shader_ = gl::compileShader(glStage(type_), source_, error_);
  }
  // A failed compile hands back its stored text at every call.
  error = error_;
  return shader_;
}

bool Function::compile(std::string& error) {
  unsigned shader = 0;
  // The lambda writes to locals by reference, so this call has to wait for it.
  worker_->runSync([&] { shader = glShader(error); });
  return shader != 0;
}

}  // namespace plat::gpu
