/*
 * Programs are built lazily and cached per destination format under a mutex, and their deletion is
 * handed to the GPU thread that owns the context.
 */
#include "platform/gpu/KernelProgram.h"

#include "platform/foundation/Log.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"

namespace plat::gpu {

KernelProgram::KernelProgram(std::shared_ptr<GpuWorker> worker, std::string name, std::string source)
    : worker_(std::move(worker)), name_(std::move(name)), source_(std::move(source)) {}

KernelProgram::~KernelProgram() {
  std::map<PixelFormat, unsigned> programs;
  {
    std::lock_guard lock(mutex_);
    programs.swap(programs_);
  }
  // The task takes its own copy of the names because this object is gone by the time it may run.
  worker_->post([programs] {
    for (const auto& entry : programs) glDeleteProgram(entry.second);
  });
}

unsigned KernelProgram::program(PixelFormat destination) {
  std::lock_guard lock(mutex_);
  auto found = programs_.find(destination);
  if (found != programs_.end()) return found->second;
  std::string text = "#version 450 core\n" + source_;
  const std::string token = "DESTINATION_FORMAT";
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
    text.replace(at, token.size(), gl::imageFormatQualifier(destination));
  }
  std::string log;
  GLuint program = 0;
  if (GLuint shader = gl::compileShader(GL_COMPUTE_SHADER, text, log)) {
    program = gl::linkProgram(&shader, 1, log);
    glDeleteShader(shader);
  }
  if (!program) logError("GPU: image kernel {} did not build: {}", name_, log);
  // A failed build is cached as 0 too, so later calls return 0 at once without compiling or
  // logging again.
  programs_[destination] = program;
  return program;
}

}  // namespace plat::gpu
