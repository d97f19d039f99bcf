#pragma once

// The one full-target draw of the shape and gradient mask tools: a quad over
// the whole target whose texture coordinate (0, 0) is the target's top-left,
// that is layer fraction (0, 0), drawn with a fragment function that writes
// the mask value of every pixel. One render in flight; a render commits and
// returns without waiting. A pass whose pipeline failed to build logs
// "Error occurred : ..." once and renders nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class Semaphore;
}
namespace plat::gpu {
class CommandBuffer;
class RenderPipelineState;
class SamplerState;
class Texture;
}  // namespace plat::gpu

class KPMetalImage;

class oZMaskFigurePass {
 public:
  struct PixelBox {
    uint32_t x = 0, y = 0, width = 0, height = 0;
  };
  // Where a figure needs its function and where its value is known: `outside`
  // and `inside` are 0 or 1, as the fragment function writes them. Boxes
  // may overlap where the figure's value is `inside` anyway.
  struct Regions {
    float outside = 0;
    float inside = 1;
    // The function runs here...
    std::vector<PixelBox> computed;
    // ...the figure is `inside` throughout these...
    std::vector<PixelBox> constant;
    // ...and `outside` everywhere else.
  };

  explicit oZMaskFigurePass(std::string label);
  ~oZMaskFigurePass();
  oZMaskFigurePass(const oZMaskFigurePass&) = delete;
  oZMaskFigurePass& operator=(const oZMaskFigurePass&) = delete;

  // Builds (or rebuilds) the pipeline from two library functions; false when
  // it could not be built.
  bool buildWithFunctions(const std::string& vertexFunction, const std::string& fragmentFunction);
  bool hasPipeline() const { return pipeline_ != nullptr; }
  const std::string& fragmentFunction() const { return fragmentFunction_; }
  // Draws over every pixel of the target with the uniform bytes as fragment
  // buffer 0.
  void renderOnTarget(const std::shared_ptr<KPMetalImage>& target, const void* uniforms, size_t length);
  // The same render for a figure whose value is known outside the computed
  // boxes: the target is cleared to `outside` and the constant boxes are
  // filled with `inside`, which costs far less than running the function
  // there. The function runs in the computed boxes only, each a scissor on
  // the same full-target quad, so its pixels come out as the full render
  // gives them. Boxes that leave the target make it a full render.
  void renderOnTargetWithin(const std::shared_ptr<KPMetalImage>& target, const void* uniforms, size_t length,
                            const Regions& regions);

 private:
  void render(const std::shared_ptr<KPMetalImage>& target, const void* uniforms, size_t length,
              const Regions* regions);
  void encodeRegions(plat::gpu::CommandBuffer& commandBuffer,
                     const std::shared_ptr<plat::gpu::Texture>& target, const void* uniforms, size_t length,
                     const Regions* regions);
  const std::shared_ptr<plat::gpu::RenderPipelineState>& constantPipeline(float value);

  std::string label_;
  std::string vertexFunction_;
  std::string fragmentFunction_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  // Fills with 0 and with 1, built when first needed.
  std::array<std::shared_ptr<plat::gpu::RenderPipelineState>, 2> constantPipelines_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
};
