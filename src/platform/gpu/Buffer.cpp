/*
 * Creates a GL buffer on the worker thread and keeps it mapped for its whole life, so contents()
 * stays readable and writable while the GPU uses it.
 */
#include "platform/gpu/Buffer.h"

#include <cstring>

#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"

namespace plat::gpu {

Buffer::Buffer(std::shared_ptr<GpuWorker> worker, size_t length, const void* initial)
    : worker_(std::move(worker)), length_(length) {
  worker_->runSync([&] {
    const GLbitfield flags = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glCreateBuffers(1, &name_);
    glNamedBufferStorage(name_, GLsizeiptr(length_), initial, flags);
    contents_ = glMapNamedBufferRange(name_, 0, GLsizeiptr(length_), flags);
    // A failed mapping resets name_ to 0, so valid() is false and the destructor's job does
    // nothing.
    if (!contents_) {
      glDeleteBuffers(1, &name_);
      name_ = 0;
    }
  });
}

Buffer::~Buffer() {
  worker_->post([name = name_] {
    if (name == 0) return;
    glUnmapNamedBuffer(name);
    glDeleteBuffers(1, &name);
  });
}

}  // namespace plat::gpu
