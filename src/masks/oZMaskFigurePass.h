#pragma once

// The one full-target draw of the shape and gradient mask tools: a quad over
// the whole target whose texture coordinate (0, 0) is the target's top-left,
// that is layer fraction (0, 0), drawn with a fragment function that writes
// the mask value of every pixel. One render in flight; a render commits and
// returns without waiting. A pass whose pipeline failed to build logs
// "Error occurred : ..." once and renders nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace plat {
class Semaphore;
}
namespace plat::gpu {
class RenderPipelineState;
class SamplerState;
}  // namespace plat::gpu

class KPMetalImage;

class oZMaskFigurePass {
 public:
  struct PixelBox {
    uint32_t x = 0, y = 0, width = 0, height = 0;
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
  // The same render for a figure whose value is `outside` (0 or 1, as the
  // fragment function writes it) everywhere beyond `box` (target pixels,
  // rows from the top): the target is cleared to that value, which costs far
  // less than running the function there, and the function runs in the box
  // only. The pixels come out as the full render gives them.
  void renderOnTargetWithin(const std::shared_ptr<KPMetalImage>& target, const void* uniforms, size_t length,
                            const PixelBox& box, float outside);

 private:
  void render(const std::shared_ptr<KPMetalImage>& target, const void* uniforms, size_t length,
              const std::optional<PixelBox>& box, float outside);

  std::string label_;
  std::string fragmentFunction_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
};
