#pragma once

// A per-channel adjustment's answer for every 8-bit level: a 256 x 3
// single-channel float image whose column k holds, in rows 0, 1 and 2, the
// red, green and blue the kind's own function returns for a colour of level
// k in every channel (one float per fetch), reading the layer image as the
// blend programs read it (filtered, from the table stretched across it). A
// program whose colour below comes in whole levels fetches its answer from
// here, the same floats, instead of filtering the layer image once per
// channel at every pixel. Refilled by each encode, in the command buffer of
// the pass that reads it; the program is made once per kind.

#include <memory>
#include <string>

#include "gpu/KPMetalContext.h"
#include "platform/gpu/Forward.h"

class KPLayerAdjust;
class KPMetalImage;

class KPChannelTable {
 public:
  static constexpr int kLevels = 256;
  static constexpr int kChannels = 3;

  explicit KPChannelTable(std::shared_ptr<KPMetalContext> context);
  ~KPChannelTable();
  KPChannelTable(const KPChannelTable&) = delete;
  KPChannelTable& operator=(const KPChannelTable&) = delete;

  // Encodes the refill for `adjust` (whose looksUpEachChannel() holds) from
  // the layer image, read through `sampler` with the kind's ten values.
  // False, with the reason logged, when the kind's program does not build or
  // nothing can be drawn; the table is then not to be read.
  bool encode(plat::gpu::CommandBuffer& commandBuffer, const KPLayerAdjust& adjust,
              const std::shared_ptr<KPMetalImage>& layerImage,
              const std::shared_ptr<plat::gpu::SamplerState>& sampler, const float* params);
  // The table drawn by the last successful encode.
  const std::shared_ptr<KPMetalImage>& table() const { return table_; }

  // The refill program for a kind.
  static std::string programFor(const KPLayerAdjust& adjust);
  // The GLSL function `vec3 lookUpEachChannel(sampler2D table, vec3 c)` that
  // reads the answer for c's levels.
  static const std::string& lookupFunction();

 private:
  std::shared_ptr<plat::gpu::RenderPipelineState> pipelineFor(const KPLayerAdjust& adjust);

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<KPMetalImage> table_;
  std::shared_ptr<KPMetalImage> levels_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::string pipelineKind_;
  bool attempted_ = false;
};
