#pragma once

// The shape of a list of layer entries as the multi-layer blender generates
// its program for it: entry count, per entry its blend mode, whether it shares
// the frame placement and its adjustment kind, whether its texels lie on the
// target's pixels (it is then fetched without filtering), and the masked
// entry. Values that travel in uniforms (placements, opacities, adjustment
// values) are not part of it.

#include <cstdint>
#include <memory>
#include <vector>

#include "document/oZBlendInfo.h"

class KPLayer;

struct KPMLBBlendInfo {
  int32_t blendMode = 0;
  bool isBlendInfoIdentity = false;
  bool isPixelAligned = false;
};

class KPMLBShaderCompilationState {
 public:
  // `pixelAligned` holds one flag per entry (none: no entry is aligned);
  // `maskPixelAligned` whether the mask's texels lie on the target's pixels.
  KPMLBShaderCompilationState(const std::vector<std::shared_ptr<KPLayer>>& layers, int currentLayer,
                              const oZBlendInfo& identityBlendInfo, bool maskValid,
                              const std::vector<bool>& pixelAligned = {}, bool maskPixelAligned = false);

  int64_t numberOfLayers() const { return numberOfLayers_; }
  const std::vector<KPMLBBlendInfo>& blendInfos() const { return blendInfos_; }
  const std::vector<uint64_t>& layerTypes() const { return layerTypes_; }
  int currentLayer() const { return currentLayer_; }
  bool maskValid() const { return maskValid_; }
  bool maskPixelAligned() const { return maskPixelAligned_; }

  // The masked entry counts only when this state's mask is valid.
  bool isEqualTo(const KPMLBShaderCompilationState& other) const;

 private:
  int64_t numberOfLayers_ = 0;
  std::vector<KPMLBBlendInfo> blendInfos_;
  std::vector<uint64_t> layerTypes_;
  int currentLayer_ = 0;
  bool maskValid_ = false;
  bool maskPixelAligned_ = false;
};
