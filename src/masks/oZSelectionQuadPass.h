#pragma once

// One full-target quad drawn with a pipeline of two named library functions,
// as the colour-driven selection passes draw it: a linear clamp-to-edge
// sampler, the source at fragment texture 0, an optional second texture at
// 1, a fragment block at buffer 0 and one run in flight. A pipeline that
// cannot be built is logged ("Error occurred : ...") and every later run is
// reported and draws nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gpu/KPMetalContext.h"
#include "gpu/KPPassResources.h"

class KPMetalImage;

namespace plat {
class Semaphore;
}

class oZSelectionQuadPass {
 public:
  struct Draw {
    std::shared_ptr<KPMetalImage> target;
    std::shared_ptr<KPMetalImage> source;
    std::shared_ptr<KPMetalImage> second;
    const void* uniforms = nullptr;
    size_t uniformSize = 0;
    // Further bindings a pass needs beyond the common ones.
    std::function<void(plat::gpu::RenderCommandEncoder&)> bindMore;
    bool waitForCompletion = false;
  };

  oZSelectionQuadPass(std::shared_ptr<KPMetalContext> context, const kppass::PipelineRequest& request);
  virtual ~oZSelectionQuadPass();
  oZSelectionQuadPass(const oZSelectionQuadPass&) = delete;
  oZSelectionQuadPass& operator=(const oZSelectionQuadPass&) = delete;

  bool hasPipeline() const { return pipeline_ != nullptr; }
  const std::string& fragmentFunction() const { return fragmentFunction_; }
  // Counted one run in flight; other GPU work of the same owner may share it.
  const std::shared_ptr<plat::Semaphore>& inFlightSemaphore() const { return inFlightSemaphore_; }

  // Waits for the previous run, encodes and commits; waits for this run only
  // when asked.
  void run(const Draw& draw);

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
  std::string label_;
  std::string fragmentFunction_;
};
