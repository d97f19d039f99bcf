#pragma once

// The blurred copy of a layer's colour that a saved colour filter shows in
// place of the colour: made at most kMaxSide pixels long, opaque (so that
// transparent parts do not darken it), and blurred again only when the radius
// changes. Shared by the blend filter projector and the screen renderer.

#include <memory>

#include "platform/gpu/Forward.h"

class KPBlurTool;
class KPMetalImage;

class KPFilterBlur {
 public:
  static constexpr int kMaxSide = 1024;
  static constexpr float kThreshold = 0.01f;

  KPFilterBlur();
  ~KPFilterBlur();

  // The image itself for a radius up to kThreshold, else the blurred copy.
  std::shared_ptr<KPMetalImage> colourSource(const std::shared_ptr<KPMetalImage>& image, float radius,
                                             const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // The next blur starts afresh (a new layer or edit).
  void forgetInput();
  void reset();

 private:
  std::unique_ptr<KPBlurTool> mBlurTool_;
  std::shared_ptr<KPMetalImage> mBlurInput_;
  std::shared_ptr<KPMetalImage> mBlurTarget_;
  float mLastBlurRadius_ = 0;
};
