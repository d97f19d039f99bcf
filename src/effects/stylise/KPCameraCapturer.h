#pragma once

// One running camera for an owner: opens the camera system's device at a
// position, starts it and passes its frames and stills on to the owner
// (held weakly) on the main queue. Released, it stops the capture.

#include <memory>

#include "effects/stylise/KPCameraDelegate.h"
#include "platform/media/CameraDevice.h"

class KPCameraCapturer : public plat::media::CameraDelegate,
                         public std::enable_shared_from_this<KPCameraCapturer> {
 public:
  // Null when the position has no camera or no access.
  static std::shared_ptr<KPCameraCapturer> create(int position, std::weak_ptr<KPCameraDelegate> delegate);
  ~KPCameraCapturer() override;

  void captureStillImage();
  int position() const { return position_; }

  void cameraFrame(const plat::media::CameraFrame& frame) override;
  void cameraStill(const plat::media::CameraFrame& still) override;

 private:
  struct Token {};

 public:
  KPCameraCapturer(Token, std::unique_ptr<plat::media::CameraDevice> device, int position,
                   std::weak_ptr<KPCameraDelegate> delegate);

 private:
  std::unique_ptr<plat::media::CameraDevice> device_;
  int position_;
  std::weak_ptr<KPCameraDelegate> delegate_;
};
