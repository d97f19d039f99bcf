#include "platform/gpu/SamplerState.h"

#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"

namespace plat::gpu {

namespace {

GLint glFilter(SamplerFilter filter) {
  return filter == SamplerFilter::Linear ? GL_LINEAR : GL_NEAREST;
}

GLint glWrap(SamplerAddressMode mode) {
  switch (mode) {
    case SamplerAddressMode::Repeat:
      return GL_REPEAT;
    case SamplerAddressMode::ClampToZero:
      return GL_CLAMP_TO_BORDER;
    case SamplerAddressMode::ClampToEdge:
      break;
  }
  return GL_CLAMP_TO_EDGE;
}

}  // namespace

SamplerState::SamplerState(std::shared_ptr<GpuWorker> worker, const SamplerDescriptor& descriptor)
    : worker_(std::move(worker)), descriptor_(descriptor) {
  worker_->runSync([&] {
    glCreateSamplers(1, &name_);
    glSamplerParameteri(name_, GL_TEXTURE_MIN_FILTER, glFilter(descriptor_.minFilter));
    glSamplerParameteri(name_, GL_TEXTURE_MAG_FILTER, glFilter(descriptor_.magFilter));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_S, glWrap(descriptor_.sAddressMode));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_T, glWrap(descriptor_.tAddressMode));
    const GLfloat transparentBlack[4] = {0, 0, 0, 0};
    glSamplerParameterfv(name_, GL_TEXTURE_BORDER_COLOR, transparentBlack);
  });
}

SamplerState::~SamplerState() {
  worker_->post([name = name_] { glDeleteSamplers(1, &name); });
}

}  // namespace plat::gpu
