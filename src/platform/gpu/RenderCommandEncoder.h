#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/RenderPassDescriptor.h"

namespace plat::gpu {

class Buffer;
class CommandBuffer;
class RenderPipelineState;
class SamplerState;
class Texture;

// Records one render pass into its command buffer. Binding indices follow the
// convention in GpuTypes.h; every call after endEncoding is reported.
class RenderCommandEncoder {
 public:
  RenderCommandEncoder(std::shared_ptr<CommandBuffer> commandBuffer, const RenderPassDescriptor& descriptor);

  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }

  void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& pipeline);
  void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
  void setVertexBytes(const void* bytes, size_t length, uint32_t index);
  void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
  void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
  void setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
  void setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);
  void setViewport(const Viewport& viewport);
  void setScissorRect(const ScissorRect& rect);
  void setBlendColor(float red, float green, float blue, float alpha);

  void drawPrimitives(PrimitiveType type, uint32_t vertexStart, uint32_t vertexCount,
                      uint32_t instanceCount = 1);
  // Hands the draws recorded so far to the rasteriser before the next are
  // set up, so a software rasteriser works on them meanwhile.
  void handOverDraws();
  void endEncoding();

 private:
  struct BufferBinding {
    size_t length = 0;  // 0 when unbound
  };

  bool usable(const char* what) const;
  void bindStorage(uint32_t binding, const std::shared_ptr<Buffer>& buffer, size_t offset, size_t length);
  bool validateDraw() const;
  bool validateTextures() const;
  bool validateBuffers() const;

  std::shared_ptr<CommandBuffer> commandBuffer_;
  std::shared_ptr<Texture> target_;
  std::string label_;
  std::shared_ptr<RenderPipelineState> pipeline_;
  std::array<std::shared_ptr<Texture>, kMaxFragmentTextures> textures_{};
  std::array<std::shared_ptr<SamplerState>, kMaxFragmentTextures> samplers_{};
  std::array<BufferBinding, 2 * kMaxRenderStageBuffers> buffers_{};
  std::array<bool, kMaxFragmentTextures> boundSincePipeline_{};
  bool samplersChanged_ = true;
  bool ended_ = false;
  // A pipeline of the pass may store to buffers or images.
  bool storesToMemory_ = false;
};

}  // namespace plat::gpu
