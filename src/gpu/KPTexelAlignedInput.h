#pragma once

// Marks a filter projector pass whose program reads its input (texture 0)
// only at each fragment's own coordinate, never at an offset. A run that
// puts the input onto its target texel for texel then reads the input, and
// a cleared dummy selection, unfiltered: the same pixels for less work.
// Every other texture the pass binds is still read filtered, unless the
// pass names its unit as one read in place.

#include <cstdint>
#include <memory>
#include <vector>

#include "document/oZBlendInfo.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPMetalContext;

class KPTexelAlignedInput {
 public:
  // Whether a run drawing the whole quad with `placement` puts each input
  // texel's centre on one target pixel's centre.
  static bool mapsTexelForTexel(plat::Size input, plat::Size target, const oZBlendInfo& placement);

  // The unfiltered sampler, made on first use; null without a device.
  const std::shared_ptr<plat::gpu::SamplerState>& unfilteredSampler(const KPMetalContext& context);

  // Further units that a run on an input of `input` reads unfiltered as
  // well: each holds an image of the input's size, read only at each
  // fragment's own coordinate. None by default.
  virtual std::vector<uint32_t> unitsReadInPlace(plat::Size input) const;

 protected:
  KPTexelAlignedInput();
  virtual ~KPTexelAlignedInput();

 private:
  std::shared_ptr<plat::gpu::SamplerState> unfilteredSampler_;
};
