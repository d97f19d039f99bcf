#pragma once

// The camera frames' textures: one BGRA8Unorm texture kept per frame size,
// into which each frame is uploaded once (its padded rows read with their
// own length). A frame that cannot be uploaded gives nothing and the log
// line "Unable to create Metal Image from camera".

#include <memory>

#include "gpu/KPMetalContext.h"
#include "platform/media/CameraTypes.h"

class KPMetalImage;

class KPCameraTextureCache {
 public:
  explicit KPCameraTextureCache(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  std::shared_ptr<KPMetalImage> imageForFrame(const plat::media::CameraFrame& frame);
  int uploads() const { return uploads_; }

 private:
  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<KPMetalImage> image_;
  int uploads_ = 0;
};
