#pragma once

// Camera Fill as a Home tool draws the camera straight into the current
// layer's edit copy (which the editor shows instead of the layer's image
// while it exists), with the camera pass of the Tools feature. It starts no
// camera by itself: startCamera opens the one at cameraPosition, or tells
// the user there is none or no access and draws nothing. A layer that
// already carries an edit copy of someone else's gets no picture (the
// frame is dropped and logged). Changing the current layer moves the
// picture to the new one and gives the old one back its pixels.

#include <memory>

#include "effects/stylise/KPCameraDelegate.h"
#include "effects/stylise/KPCameraPass.h"
#include "effects/stylise/KPCameraTextureCache.h"

class KPCameraCapturer;
class KPLayer;
class KPMetalImage;

class KPCameraToLayerRenderer : public KPCameraDelegate,
                                public std::enable_shared_from_this<KPCameraToLayerRenderer> {
 public:
  KPCameraToLayerRenderer();
  ~KPCameraToLayerRenderer() override;
  KPCameraToLayerRenderer(const KPCameraToLayerRenderer&) = delete;
  KPCameraToLayerRenderer& operator=(const KPCameraToLayerRenderer&) = delete;

  // False when the position has no usable camera (the user was told).
  bool startCamera();
  void pauseCamera() { pause = true; }
  void resumeCamera() { pause = false; }
  void captureFrameAndPauseCamera();
  void deviceOrientationDidChange();
  // Clears the current layer's edit copy and drops the target.
  void removeEditedImage();

  void processNewCameraFrame(const plat::media::CameraFrame& frame) override;
  void processStillImage(const plat::media::CameraFrame& still) override;

  int cameraPosition = 0;
  bool isPaused() const { return pause; }
  const std::shared_ptr<KPCameraCapturer>& camera() const { return mCamera; }
  const std::shared_ptr<KPMetalImage>& target() const { return mMetalTarget; }
  KPCameraPass& cameraPass() { return mCameraPass; }

 private:
  // The edit copy to draw into, made when the layer has none; null when the
  // layer is missing or carries another edit copy.
  std::shared_ptr<KPMetalImage> targetForCurrentLayer();
  void draw(const std::shared_ptr<KPMetalImage>& camera, plat::Size size, bool isStill);

  std::shared_ptr<KPCameraCapturer> mCamera;
  int orientation = 1;
  bool pause = false;
  std::weak_ptr<KPLayer> mLastLayer;
  std::shared_ptr<KPMetalImage> mMetalTarget;
  KPCameraTextureCache mTextureCache;
  KPCameraTextureCache mStillCache;
  KPCameraPass mCameraPass;
};
