#pragma once

#include "gpu/KPMTLFilter.h"

// Copies the selected channels of a source stretched over the whole target
// (linear resampling), optionally mirrored; other channels keep the target's.
class KPMTLCopyFilter : public KPMTLFilter {
 public:
  explicit KPMTLCopyFilter(std::shared_ptr<KPMetalContext> context);

  int channels() const { return channels_; }
  void setChannels(int channels) { channels_ = channels; }
  bool flipH() const { return flipH_; }
  void setFlipH(bool flip) { flipH_ = flip; }
  bool flipV() const { return flipV_; }
  void setFlipV(bool flip) { flipV_ = flip; }

  // Negates x and/or y of the four clip-space positions.
  static void mirrorQuad(Quad& vertices, bool flipH, bool flipV);

 protected:
  KPMTLCopyFilter(const std::string& fragmentShader, std::shared_ptr<KPMetalContext> context);
  void updateVertices(Quad& vertices) override;
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override;

 private:
  int channels_ = 15;
  bool flipH_ = false;
  bool flipV_ = false;
};
