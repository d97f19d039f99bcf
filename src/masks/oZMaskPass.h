#pragma once

// What the mask passes share: a linear clamp-to-edge sampler, one pipeline
// built from two named library functions (rebuilt only when a mode changes),
// a bounded number of runs in flight (one unless the pass asks for more), and one quad drawn into a target
// with up to two source textures and one float uniform at fragment buffer 0. Positions and texture
// coordinates go with each draw, so a run never rewrites what a previous run
// still reads. A pipeline that cannot be built is logged ("Error occurred :
// ...") and every later run of the pass draws nothing.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "gpu/KPMetalContext.h"
#include "gpu/KPPassResources.h"
#include "platform/gpu/GpuTypes.h"

class KPMetalImage;

namespace plat {
class Semaphore;
}

class oZMaskPass {
 public:
  using Quad = std::array<float, 8>;
  // Clip-space corners in triangle-strip order, bottom row first.
  static constexpr Quad kFullTargetPositions{-1, -1, 1, -1, -1, 1, 1, 1};
  static constexpr Quad kFullTargetTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};

  virtual ~oZMaskPass();
  oZMaskPass(const oZMaskPass&) = delete;
  oZMaskPass& operator=(const oZMaskPass&) = delete;

  bool hasPipeline() const { return pipeline_ != nullptr; }
  // How many times the pipeline was built; tells mode changes apart in tests.
  int pipelineBuilds() const { return pipelineBuilds_; }

 protected:
  // `runsInFlight` runs may be committed and not yet completed; a run waits
  // for the oldest beyond that.
  explicit oZMaskPass(std::shared_ptr<KPMetalContext> context, int runsInFlight = 1);

  void buildPipeline(const kppass::PipelineRequest& request);

  struct Draw {
    std::shared_ptr<KPMetalImage> target;
    std::shared_ptr<KPMetalImage> source;
    // Bound as fragment texture 1 when set.
    std::shared_ptr<KPMetalImage> second;
    Quad positions = kFullTargetPositions;
    Quad textureCoordinates = kFullTargetTextureCoordinates;
    // Fragment buffer 0: one float, or two where a pass reads a second.
    std::optional<std::array<float, 2>> uniform;
    size_t uniformCount = 1;
    // Whole texels land on whole pixels: nearest sampling gives the same
    // values as linear and costs a quarter of the reads.
    bool texelAligned = false;
    bool clearFirst = false;
    // Only these target pixels are written; each gets what the whole draw
    // gives it.
    std::optional<plat::gpu::Region> scissor;
    bool waitForCompletion = false;
    std::string label;
  };
  void run(const Draw& draw);

  const std::shared_ptr<KPMetalContext>& context() const { return context_; }

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::gpu::SamplerState> nearestSampler_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
  int pipelineBuilds_ = 0;
};
