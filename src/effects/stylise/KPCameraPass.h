#pragma once

// The camera drawing pass shared by the camera-fill filter and the
// camera-to-layer renderer: draws a camera picture onto a target of the
// layer's size, cropped and turned as KPCameraFitting says (stills upright,
// live frames by the orientation case), the colour from the camera and the
// alpha from the drawn-on image. One draw is in flight at a time: a draw
// waits until the previous one finished on the GPU, then commits without
// waiting. An orientation outside the table keeps the last coordinates.

#include <memory>
#include <optional>

#include "effects/stylise/KPCameraFitting.h"
#include "gpu/KPMetalContext.h"
#include "platform/gpu/Forward.h"

class KPMetalImage;

namespace plat {
class Semaphore;
}

class KPCameraPass {
 public:
  using Coordinates = KPCameraFitting::Coordinates;
  static constexpr Coordinates kInitialCoordinates{0, 1, 1, 1, 0, 0, 1, 0};

  explicit KPCameraPass(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPCameraPass();
  KPCameraPass(const KPCameraPass&) = delete;
  KPCameraPass& operator=(const KPCameraPass&) = delete;

  struct Draw {
    std::shared_ptr<KPMetalImage> camera;
    plat::Size cameraSize;
    std::shared_ptr<KPMetalImage> drawnOn;
    std::shared_ptr<KPMetalImage> target;
    bool isStill = false;
    int position = KPCameraFitting::kBack;
    std::optional<KPCameraCase> liveCase;
  };
  void drawMetalTexture(const Draw& draw);
  // Until the last draw has finished on the GPU.
  void waitUntilDrawn();

  bool hasPipeline() const { return pipeline_ != nullptr; }
  const Coordinates& cameraCoordinates() const { return coordinates_; }

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipeline_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
  std::shared_ptr<plat::Semaphore> inFlight_;
  Coordinates coordinates_ = kInitialCoordinates;
};
