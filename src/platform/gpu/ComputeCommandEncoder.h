#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

class Buffer;
class CommandBuffer;
class ComputePipelineState;
class Texture;

// Records compute dispatches. Each dispatch sees the writes of the ones
// before it in the same command buffer.
class ComputeCommandEncoder {
 public:
  explicit ComputeCommandEncoder(std::shared_ptr<CommandBuffer> commandBuffer);

  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }

  void setComputePipelineState(const std::shared_ptr<ComputePipelineState>& pipeline);
  void setTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
  void setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
  void setBytes(const void* bytes, size_t length, uint32_t index);

  // threadsPerThreadgroup must be the size the kernel declares.
  void dispatchThreadgroups(Size3D threadgroups, Size3D threadsPerThreadgroup);
  // Enough threadgroups to cover `threads`; kernels skip positions outside.
  void dispatchThreads(Size3D threads, Size3D threadsPerThreadgroup);
  void endEncoding();

 private:
  bool usable(const char* what) const;
  bool validateDispatch(Size3D threadsPerThreadgroup) const;

  std::shared_ptr<CommandBuffer> commandBuffer_;
  std::string label_;
  std::shared_ptr<ComputePipelineState> pipeline_;
  std::array<std::shared_ptr<Texture>, kMaxFragmentTextures> textures_{};
  std::array<size_t, kMaxComputeBuffers> bufferLengths_{};
  bool ended_ = false;
};

}  // namespace plat::gpu
