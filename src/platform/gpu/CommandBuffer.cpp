/*
 * Collects GPU work as closures and later runs them in one go on the worker's thread. Encoders
 * append commands, bytes and textures while the status is NotEnqueued; commit() closes recording
 * and posts execute(), which uploads the bytes, prepares the textures, runs the commands and waits
 * for the GPU. A second job then calls the handlers and sets Completed. The mutex guards the
 * status and the handlers, and statusChanged_ wakes the waiters.
 */
#include "platform/gpu/CommandBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/Log.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/GpuWorker.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {
// Covers every storage-buffer offset alignment GL implementations ask for.
constexpr size_t kBytesAlignment = 256;
}  // namespace

CommandBuffer::CommandBuffer(std::shared_ptr<GpuWorker> worker) : worker_(std::move(worker)) {}

CommandBuffer::~CommandBuffer() = default;

bool CommandBuffer::canRecord(const char* what) const {
  std::lock_guard lock(mutex_);
  if (status_ != CommandBufferStatus::NotEnqueued) {
    reportValidationError(ValidationCode::UseAfterCommit,
                          std::string(what) + " on command buffer \"" + label_ + "\" after commit");
    return false;
  }
  return true;
}

// Allows one open encoder at a time; encoderEnded() clears the flag so that the next one, or
// commit(), gets through.
bool CommandBuffer::beginEncoder(const char* what) {
  if (!canRecord(what)) return false;
  if (encoderOpen_) {
    reportValidationError(ValidationCode::EncoderStillOpen,
                          std::string(what) + " on command buffer \"" + label_ +
                              "\" while another encoder has not called endEncoding");
    return false;
  }
  encoderOpen_ = true;
  return true;
}

std::shared_ptr<RenderCommandEncoder> CommandBuffer::renderCommandEncoder(
    const RenderPassDescriptor& descriptor) {
  const auto& texture = descriptor.colorAttachment.texture;
  if (!texture || !texture->valid()) {
    reportValidationError(ValidationCode::MissingAttachment, "render pass on command buffer \"" + label_ +
                                                                 "\" has no colour attachment texture");
    return nullptr;
  }
  if (!(texture->usage() & TextureUsage::RenderTarget)) {
    reportValidationError(ValidationCode::MissingTextureUsage,
                          "texture \"" + texture->label() + "\" lacks RenderTarget usage for a render pass");
    return nullptr;
  }
  // The attachment is checked first, so a refused pass leaves encoderOpen_ false and does not
  // block later encoders.
  if (!beginEncoder("renderCommandEncoder")) return nullptr;
  return std::make_shared<RenderCommandEncoder>(shared_from_this(), descriptor);
}

std::shared_ptr<ComputeCommandEncoder> CommandBuffer::computeCommandEncoder() {
  if (!beginEncoder("computeCommandEncoder")) return nullptr;
  return std::make_shared<ComputeCommandEncoder>(shared_from_this());
}

void CommandBuffer::encoderEnded() {
  encoderOpen_ = false;
}

void CommandBuffer::record(Command command) {
  commands_.push_back(std::move(command));
}

void CommandBuffer::useTexture(const std::shared_ptr<Texture>& texture) {
  // Each texture is listed once however often it is bound, so execute() prepares it once.
  if (std::find(textures_.begin(), textures_.end(), texture) == textures_.end()) textures_.push_back(texture);
}

size_t CommandBuffer::appendBytes(const void* bytes, size_t length) {
  // Rounds the end of the bytes up to a multiple of 256: with 300 bytes held, (300 + 255) / 256 *
  // 256 gives 512, and with none it gives 0. Callers keep the offset, not a pointer, because
  // resize() may move the storage.
  const size_t offset = (bytes_.size() + kBytesAlignment - 1) / kBytesAlignment * kBytesAlignment;
  bytes_.resize(offset + length);
  std::memcpy(bytes_.data() + offset, bytes, length);
  return offset;
}

void CommandBuffer::encodeCustom(std::function<void()> work, std::vector<std::shared_ptr<Texture>> written) {
  if (!canRecord("encodeCustom")) return;
  if (encoderOpen_) {
    reportValidationError(ValidationCode::EncoderStillOpen,
                          "kernel encoded on command buffer \"" + label_ + "\" while an encoder is open");
    return;
  }
  // Listed so that execute() prepares these textures before the first command runs.
  for (const auto& texture : written) useTexture(texture);
  record([work = std::move(work), written = std::move(written)](ExecutionState&) {
    work();
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    for (const auto& texture : written) texture->markGpuWritten();
  });
}

void CommandBuffer::addCompletedHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_.push_back(std::move(handler));
}

void CommandBuffer::commit() {
  {
    std::lock_guard lock(mutex_);
    if (status_ != CommandBufferStatus::NotEnqueued) {
      reportValidationError(ValidationCode::CommittedTwice,
                            "command buffer \"" + label_ + "\" committed twice");
      return;
    }
    if (encoderOpen_) {
      reportValidationError(ValidationCode::EncoderStillOpen,
                            "command buffer \"" + label_ + "\" committed with an encoder still open");
      return;
    }
    status_ = CommandBufferStatus::Committed;
  }
  // The status is already Committed, which the share's deleter looks for, and the mutex is
  // released, since that deleter locks it too.
  worker_->post([self = abandonable(CommandBufferStatus::Committed)] { self->execute(); });
}

// The returned pointer owns nothing itself: its deleter holds the real share and runs when the
// last copy of the job goes, whether or not the job ran.
std::shared_ptr<CommandBuffer> CommandBuffer::abandonable(CommandBufferStatus unrunStatus) {
  // The worker drops queued work unrun when the process ends; the buffer
  // then fails, so that no waiter (an exit handler, say) hangs on it.
  return std::shared_ptr<CommandBuffer>(this, [self = shared_from_this(), unrunStatus](CommandBuffer*) {
    {
      std::lock_guard lock(self->mutex_);
      // A job that ran has moved the status on, so its release changes nothing here.
      if (self->status_ != unrunStatus) return;
      self->status_ = CommandBufferStatus::Error;
    }
    self->statusChanged_.notify_all();
  });
}

void CommandBuffer::execute() {
  setStatus(CommandBufferStatus::Scheduled);
  ExecutionState state;
  // All appended bytes go into one GL buffer; commands reach it through the state, since its name
  // does not exist yet while they are recorded.
  if (!bytes_.empty()) {
    glCreateBuffers(1, &state.bytesBuffer);
    glNamedBufferStorage(state.bytesBuffer, GLsizeiptr(bytes_.size()), bytes_.data(), 0);
  }
  for (const auto& texture : textures_) texture->prepareForGpuUse();
  for (auto& command : commands_) command(state);
  // Blocks until the GPU is done, so the completion job below is posted only after the work has
  // finished.
  glFinish();
  if (state.bytesBuffer) glDeleteBuffers(1, &state.bytesBuffer);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) logError("GPU: command buffer \"{}\" raised GL error 0x{:x}", label_, error);
  // Releases what the closures captured, such as pipelines and buffers.
  commands_.clear();
  worker_->postCompletion([self = abandonable(CommandBufferStatus::Scheduled)] {
    std::vector<Handler> handlers;
    {
      std::lock_guard lock(self->mutex_);
      handlers.swap(self->handlers_);
    }
    // Handlers run without the mutex, so they may call status(), and before Completed is set, so
    // waitUntilCompleted() returns only after they have.
    for (auto& handler : handlers) handler(*self);
    self->textures_.clear();
    self->setStatus(CommandBufferStatus::Completed);
  });
}

void CommandBuffer::setStatus(CommandBufferStatus status) {
  {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  statusChanged_.notify_all();
}

CommandBufferStatus CommandBuffer::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void CommandBuffer::waitUntilScheduled() {
  std::unique_lock lock(mutex_);
  if (status_ == CommandBufferStatus::NotEnqueued) {
    logWarning("waitUntilScheduled on uncommitted command buffer \"{}\"", label_);
    return;
  }
  // Error ranks above Scheduled and Completed, so an abandoned buffer ends the wait too.
  statusChanged_.wait(lock, [&] { return status_ >= CommandBufferStatus::Scheduled; });
}

void CommandBuffer::waitUntilCompleted() {
  std::unique_lock lock(mutex_);
  if (status_ == CommandBufferStatus::NotEnqueued) {
    logWarning("waitUntilCompleted on uncommitted command buffer \"{}\"", label_);
    return;
  }
  statusChanged_.wait(lock, [&] { return status_ >= CommandBufferStatus::Completed; });
}

}  // namespace plat::gpu
