/*
 * Checks compute calls as they are made and turns the accepted ones into closures on the command
 * buffer, where they run after commit. Pipelines and buffers are recorded at once as GL bindings,
 * while textures are only noted in textures_ and bound by each dispatch. bufferLengths_ mirrors
 * the recorded buffer bindings so that validateDispatch() can compare them with what the kernel
 * needs. A refused call reports and records nothing, and after endEncoding() later set and
 * dispatch calls are refused.
 */
#include "platform/gpu/ComputeCommandEncoder.h"

#include <fmt/format.h>

#include <vector>

#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/ComputePipelineState.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

ComputeCommandEncoder::ComputeCommandEncoder(std::shared_ptr<CommandBuffer> commandBuffer)
    : commandBuffer_(std::move(commandBuffer)) {}

bool ComputeCommandEncoder::usable(const char* what) const {
  if (ended_) {
    reportValidationError(ValidationCode::UseAfterEndEncoding,
                          fmt::format("{} on compute encoder \"{}\" after endEncoding", what, label_));
    return false;
  }
  return commandBuffer_->canRecord(what);
}

void ComputeCommandEncoder::setComputePipelineState(const std::shared_ptr<ComputePipelineState>& pipeline) {
  if (!usable("setComputePipelineState")) return;
  if (!pipeline) {
    reportValidationError(ValidationCode::NullPipeline,
                          fmt::format("compute encoder \"{}\": null compute pipeline state", label_));
    return;
  }
  pipeline_ = pipeline;
  // The closure shares ownership of the pipeline, so its program outlives the caller's reference
  // until the command has run.
  commandBuffer_->record([pipeline](ExecutionState&) { glUseProgram(pipeline->programInfo().program); });
}

void ComputeCommandEncoder::setTexture(const std::shared_ptr<Texture>& texture, uint32_t index) {
  if (!usable("setTexture")) return;
  if (index >= textures_.size()) {
    reportValidationError(
        ValidationCode::IndexOutOfRange,
        fmt::format("compute encoder \"{}\": texture index {} out of range", label_, index));
    return;
  }
  // A null texture empties the slot, and a dispatch that needs it is then refused.
  textures_[index] = texture;
  if (texture) commandBuffer_->useTexture(texture);
}

void ComputeCommandEncoder::setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index) {
  if (!usable("setBuffer")) return;
  if (!buffer || index >= kMaxComputeBuffers || offset >= buffer->length()) {
    reportValidationError(
        ValidationCode::BadBuffer,
        fmt::format("compute encoder \"{}\": bad buffer at index {} offset {}", label_, index, offset));
    return;
  }
  // The range runs from the offset to the buffer's end: 1024 bytes at offset 256 bind 768.
  const size_t length = buffer->length() - offset;
  bufferLengths_[index] = length;
  commandBuffer_->record([buffer, offset, index, length](ExecutionState&) {
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, index, buffer->glName(), GLintptr(offset),
                      GLsizeiptr(length));
  });
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, uint32_t index) {
  if (!usable("setBytes")) return;
  if (!bytes || length == 0 || index >= kMaxComputeBuffers) {
    reportValidationError(ValidationCode::BadBuffer,
                          fmt::format("compute encoder \"{}\": bad bytes at index {}", label_, index));
    return;
  }
  // The bytes are copied here, so the caller may reuse its memory at once; the GL buffer that will
  // hold them is made in execute(), hence its name comes from the state.
  const size_t offset = commandBuffer_->appendBytes(bytes, length);
  bufferLengths_[index] = length;
  commandBuffer_->record([index, offset, length](ExecutionState& state) {
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, index, state.bytesBuffer, GLintptr(offset),
                      GLsizeiptr(length));
  });
}

// Compares the dispatch with what reflection found in the program and stops at the first mismatch,
// before any command is recorded for it.
bool ComputeCommandEncoder::validateDispatch(Size3D threadsPerThreadgroup) const {
  if (!pipeline_) {
    reportValidationError(
        ValidationCode::NoPipeline,
        fmt::format("compute encoder \"{}\": dispatch without a compute pipeline state", label_));
    return false;
  }
  const Size3D declared = pipeline_->threadsPerThreadgroup();
  if (declared.width != threadsPerThreadgroup.width || declared.height != threadsPerThreadgroup.height ||
      declared.depth != threadsPerThreadgroup.depth) {
    reportValidationError(
        ValidationCode::ThreadgroupMismatch,
        fmt::format("compute encoder \"{}\": kernel \"{}\" declares {}x{}x{} threads per group, "
                    "dispatch asks {}x{}x{}",
                    label_, pipeline_->label(), declared.width, declared.height, declared.depth,
                    threadsPerThreadgroup.width, threadsPerThreadgroup.height, threadsPerThreadgroup.depth));
    return false;
  }
  const auto& info = pipeline_->programInfo();
  for (uint32_t unit : info.textureUnits) {
    // Units from reflection are used directly as indices into textures_, and one beyond the array
    // counts as unbound.
    if (unit < textures_.size() && textures_[unit]) continue;
    reportValidationError(
        ValidationCode::TextureNotBound,
        fmt::format("compute encoder \"{}\": kernel \"{}\" samples texture {} but none is bound", label_,
                    pipeline_->label(), unit));
    return false;
  }
  for (uint32_t unit : info.imageUnits) {
    const auto& texture = unit < textures_.size() ? textures_[unit] : nullptr;
    if (!texture) {
      reportValidationError(
          ValidationCode::TextureNotBound,
          fmt::format("compute encoder \"{}\": kernel \"{}\" uses image {} but no texture is bound", label_,
                      pipeline_->label(), unit));
      return false;
    }
    if (!(texture->usage() & TextureUsage::ShaderWrite)) {
      reportValidationError(
          ValidationCode::MissingTextureUsage,
          fmt::format("compute encoder \"{}\": texture \"{}\" at index {} lacks ShaderWrite usage", label_,
                      texture->label(), unit));
      return false;
    }
  }
  for (const auto& [binding, block] : info.storageBlocks) {
    // A length of 0 means unbound, since setBuffer() and setBytes() refuse empty ranges; this
    // picks the error code below.
    const size_t bound = binding < bufferLengths_.size() ? bufferLengths_[binding] : 0;
    if (block.accepts(bound)) continue;
    reportValidationError(bound == 0 ? ValidationCode::BufferNotBound : ValidationCode::BufferSizeMismatch,
                          fmt::format("compute encoder \"{}\": buffer {} holds {} bytes, kernel \"{}\" {}",
                                      label_, binding, bound, pipeline_->label(), describeNeed(block)));
    return false;
  }
  return true;
}

void ComputeCommandEncoder::dispatchThreadgroups(Size3D threadgroups, Size3D threadsPerThreadgroup) {
  if (!usable("dispatchThreadgroups") || !validateDispatch(threadsPerThreadgroup)) return;
  // Comes after validation, so an empty dispatch still reports its mistakes; it records nothing.
  if (threadgroups.width == 0 || threadgroups.height == 0 || threadgroups.depth == 0) return;
  const auto& info = pipeline_->programInfo();
  struct Binding {
    uint32_t unit;
    std::shared_ptr<Texture> texture;
    bool image;
  };
  // Copies the bindings as they stand now, so a later setTexture() does not change this dispatch,
  // and keeps the textures alive until it has run.
  std::vector<Binding> bindings;
  for (uint32_t unit : info.textureUnits) bindings.push_back({unit, textures_[unit], false});
  for (uint32_t unit : info.imageUnits) bindings.push_back({unit, textures_[unit], true});
  commandBuffer_->record([bindings, threadgroups](ExecutionState&) {
    for (const auto& binding : bindings) {
      if (binding.image) {
        const auto triple = gl::formatTriple(binding.texture->pixelFormat());
        // Image units are bound at level 0 for reading and writing, whichever the kernel does.
        glBindImageTexture(binding.unit, binding.texture->glName(), 0, GL_FALSE, 0, GL_READ_WRITE,
                           triple.internalFormat);
      } else {
        glBindTextureUnit(binding.unit, binding.texture->glName());
        // Unbinds any sampler object left on the unit, which would override the texture's own
        // sampling parameters.
        glBindSampler(binding.unit, 0);
      }
    }
    glDispatchCompute(threadgroups.width, threadgroups.height, threadgroups.depth);
    // Without the barrier, later commands could read image or buffer data from before this
    // dispatch's writes.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    for (const auto& binding : bindings) {
      if (binding.image) binding.texture->markGpuWritten();
    }
  });
}

void ComputeCommandEncoder::dispatchThreads(Size3D threads, Size3D threadsPerThreadgroup) {
  // Rounds up: 100 threads in groups of 8 give 107 / 8 = 13 groups, which cover 104 positions. A
  // size of 0 gives 0 groups instead of a division by zero, and validation then compares it with
  // the declared size.
  auto groups = [](uint32_t count, uint32_t size) { return size == 0 ? 0 : (count + size - 1) / size; };
  dispatchThreadgroups({groups(threads.width, threadsPerThreadgroup.width),
                        groups(threads.height, threadsPerThreadgroup.height),
                        groups(threads.depth, threadsPerThreadgroup.depth)},
                       threadsPerThreadgroup);
}

void ComputeCommandEncoder::endEncoding() {
  // A second call is reported and stops here, so it cannot clear the flag of an encoder opened
  // since.
  if (!usable("endEncoding")) return;
  ended_ = true;
  commandBuffer_->encoderEnded();
}

}  // namespace plat::gpu
