/*
 * Holds one GL texture and, for CPU-shared textures, a byte copy kept in step by two flags.
 * cpuDirty_ means the copy has changes that prepareForGpuUse must upload; gpuDirty_ means the
 * texture has changes that lockCpuContents must download. GL calls run on the GPU thread: uploads
 * to textures without a copy are posted when made from another thread, while reads and CPU-shared
 * uploads wait in runSync. Whoever lets the GPU use a shared texture must call prepareForGpuUse
 * before it and markGpuWritten after writing.
 */
#include "platform/gpu/Texture.h"

#include <cstring>

#include "platform/foundation/Log.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"

namespace plat::gpu {

namespace {

// On the GPU thread.
void uploadPixels(unsigned name, PixelFormat format, const Region& region, const void* bytes,
                  size_t bytesPerRow) {
  const auto triple = gl::formatTriple(format);
  // GL counts the row length in pixels: 256 bytes at 4 bytes a pixel is 64. checkRegion has made
  // sure that the division is exact.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bytesPerRow / bytesPerPixel(format)));
  glTextureSubImage2D(name, 0, GLint(region.x), GLint(region.y), GLsizei(region.width),
                      GLsizei(region.height), triple.format, triple.type, bytes);
  // The row length is context state, so it goes back to 0, tightly packed, for the next upload.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// On the GPU thread: the texture's storage and sampling defaults. False
// (and a log line) when the storage could not be made.
bool allocateStorage(unsigned name, const TextureDescriptor& descriptor) {
  const auto triple = gl::formatTriple(descriptor.pixelFormat);
  // The storage is immutable: its size, format and single level stay fixed for the life of the
  // name.
  glTextureStorage2D(name, 1, triple.internalFormat, GLsizei(descriptor.width), GLsizei(descriptor.height));
  // These settings apply when no sampler object is bound to the texture's unit.
  glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTextureParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (glGetError() == GL_NO_ERROR) return true;
  logError("Texture {}: no storage for {}x{} of format {}", descriptor.label, descriptor.width,
           descriptor.height, uint32_t(descriptor.pixelFormat));
  return false;
}

}  // namespace

Texture::Texture(std::shared_ptr<GpuWorker> worker, const TextureDescriptor& descriptor)
    : worker_(std::move(worker)), descriptor_(descriptor) {
  if (worker_->onGpuThread()) {
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    if (!allocateStorage(name, descriptor_)) {
      // With the name back at 0, valid() reports the failure to the caller.
      glDeleteTextures(1, &name);
      name = 0;
    }
    name_ = name;
  } else {
    // The storage is made on the GPU thread ahead of any work that uses the
    // texture, which is queued after it; the caller does not wait for it.
    name_ = worker_->takeTextureName();
    if (name_ != 0)
      worker_->post([name = name_, descriptor = descriptor_] { allocateStorage(name, descriptor); });
  }
  if (descriptor_.cpuShared) {
    cpuBytesPerRow_ = descriptor_.width * bytesPerPixel(descriptor_.pixelFormat);
    cpuCopy_.assign(cpuBytesPerRow_ * descriptor_.height, 0);
    // New storage has undefined contents. Starting out dirty makes the first GPU use upload the
    // zeros of the copy.
    cpuDirty_ = true;
  }
}

Texture::~Texture() {
  // Posted with copies of the names, so work queued earlier can still use them. GL ignores a name
  // of 0, so a framebuffer that was never made needs no check.
  worker_->post([name = name_, framebuffer = framebuffer_] {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &name);
  });
}

bool Texture::checkRegion(const Region& region, size_t bytesPerRow, const char* what) const {
  const size_t pixel = bytesPerPixel(descriptor_.pixelFormat);
  // The last two comparisons catch sums that wrap round: such a sum may be small enough to pass
  // the size test, but it is not greater than x or y.
  const bool inside = region.width > 0 && region.height > 0 && region.x + region.width <= width() &&
                      region.y + region.height <= height() && region.x + region.width > region.x &&
                      region.y + region.height > region.y;
  if (!inside) {
    logError("Texture {}: {} region {}x{} at ({}, {}) outside {}x{}", label(), what, region.width,
             region.height, region.x, region.y, width(), height());
    return false;
  }
  // The row length must hold the region's width and be a whole number of pixels, since GL takes it
  // in pixels.
  if (bytesPerRow < region.width * pixel || bytesPerRow % pixel != 0) {
    logError("Texture {}: {} row length {} does not fit {} pixels of {} bytes", label(), what, bytesPerRow,
             region.width, pixel);
    return false;
  }
  // A texture without a GL name fails here with no log line of its own.
  return valid();
}

void Texture::uploadOnGpu(const Region& region, const void* bytes, size_t bytesPerRow) {
  uploadPixels(name_, descriptor_.pixelFormat, region, bytes, bytesPerRow);
}

bool Texture::replaceRegion(const Region& region, const void* bytes, size_t bytesPerRow) {
  if (!bytes || !checkRegion(region, bytesPerRow, "replaceRegion")) return false;
  if (!descriptor_.cpuShared && worker_->onGpuThread()) {
    // The GPU thread's own next command must see these pixels.
    uploadOnGpu(region, bytes, bytesPerRow);
    return true;
  }
  if (!descriptor_.cpuShared) {
    // No CPU copy to keep in step: the rows are copied and uploaded in turn
    // with the committed work, and the caller does not wait for that work.
    const auto* first = static_cast<const uint8_t*>(bytes);
    // The last row ends at the region's width, not at the row length. For 10 x 3 pixels of 4 bytes
    // with rows of 64 bytes that is 2 * 64 + 40 = 168 bytes; copying 192 could read past the
    // caller's buffer.
    std::vector<uint8_t> rows(first, first + bytesPerRow * (region.height - 1) +
                                         region.width * bytesPerPixel(descriptor_.pixelFormat));
    // The job owns the rows, so the caller may free its buffer as soon as the call returns.
    worker_->post([name = name_, format = descriptor_.pixelFormat, region, rows = std::move(rows),
                   bytesPerRow] { uploadPixels(name, format, region, rows.data(), bytesPerRow); });
    return true;
  }
  worker_->runSync([&] {
    // Pending CPU changes go up first, so the new region lands on top of them. This call takes
    // cpuMutex_ itself and must therefore stay ahead of the lock below.
    prepareForGpuUse();
    uploadOnGpu(region, bytes, bytesPerRow);
    if (!descriptor_.cpuShared) return;
    std::lock_guard lock(cpuMutex_);
    const size_t rowBytes = region.width * bytesPerPixel(descriptor_.pixelFormat);
    for (uint32_t row = 0; row < region.height; ++row) {
      // The copy gets the same pixels, or a later upload of the whole copy would undo them. With
      // rows of 64 bytes and 4-byte pixels, a region at (2, 3) starts at 3 * 64 + 2 * 4 = byte
      // 200.
      std::memcpy(cpuCopy_.data() + (region.y + row) * cpuBytesPerRow_ +
                      region.x * bytesPerPixel(descriptor_.pixelFormat),
                  static_cast<const uint8_t*>(bytes) + row * bytesPerRow, rowBytes);
    }
  });
  return true;
}

bool Texture::getBytes(void* bytes, size_t bytesPerRow, const Region& region) const {
  if (!bytes || !checkRegion(region, bytesPerRow, "getBytes")) return false;
  const auto triple = gl::formatTriple(descriptor_.pixelFormat);
  const size_t pixel = bytesPerPixel(descriptor_.pixelFormat);
  // The exact number of bytes touched, again with a short last row. GL gets it as the buffer size
  // and refuses to write beyond it.
  const size_t total = bytesPerRow * (region.height - 1) + region.width * pixel;
  worker_->runSync([&] {
    // Reading must include CPU changes not yet uploaded, which is why a const method changes the
    // texture here.
    const_cast<Texture*>(this)->prepareForGpuUse();
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(bytesPerRow / pixel));
    glGetTextureSubImage(name_, 0, GLint(region.x), GLint(region.y), 0, GLsizei(region.width),
                         GLsizei(region.height), 1, triple.format, triple.type, GLsizei(total), bytes);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  });
  return true;
}

std::vector<uint8_t> Texture::readAll() const {
  const size_t rowBytes = width() * bytesPerPixel(pixelFormat());
  std::vector<uint8_t> pixels(rowBytes * height());
  // An empty vector tells the caller that the read failed.
  if (!getBytes(pixels.data(), rowBytes, {0, 0, width(), height()})) pixels.clear();
  return pixels;
}

uint8_t* Texture::lockCpuContents() {
  if (!descriptor_.cpuShared || !valid()) return nullptr;
  // The flag is tested on the GPU thread because work queued before this call may still set it.
  worker_->runSync([&] {
    std::lock_guard lock(cpuMutex_);
    if (!gpuDirty_) return;
    const auto triple = gl::formatTriple(descriptor_.pixelFormat);
    glGetTextureImage(name_, 0, triple.format, triple.type, GLsizei(cpuCopy_.size()), cpuCopy_.data());
    gpuDirty_ = false;
  });
  // cpuCopy_ is sized only in the constructor, so the pointer holds for as long as the texture
  // lives.
  return cpuCopy_.data();
}

void Texture::unlockCpuContents(bool modified) {
  if (!descriptor_.cpuShared || !modified) return;
  std::lock_guard lock(cpuMutex_);
  // Only marks the copy; the upload waits for prepareForGpuUse.
  cpuDirty_ = true;
}

// Made on first need and kept until the destructor. A texture without a name gives 0, which GL
// takes as the default framebuffer, so callers should check valid() first.
unsigned Texture::framebuffer() {
  if (framebuffer_ == 0 && name_ != 0) {
    glCreateFramebuffers(1, &framebuffer_);
    glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, name_, 0);
  }
  return framebuffer_;
}

void Texture::prepareForGpuUse() {
  if (!descriptor_.cpuShared) return;
  std::lock_guard lock(cpuMutex_);
  if (!cpuDirty_) return;
  // Uploads the whole copy, whichever part the CPU changed.
  uploadOnGpu({0, 0, width(), height()}, cpuCopy_.data(), cpuBytesPerRow_);
  cpuDirty_ = false;
}

void Texture::markGpuWritten() {
  if (!descriptor_.cpuShared) return;
  std::lock_guard lock(cpuMutex_);
  // The download is put off until lockCpuContents asks, so repeated GPU writes cost no transfers.
  gpuDirty_ = true;
}

}  // namespace plat::gpu
