#pragma once

// "Camera Fill" as a Tools feature: the camera picture over the current
// layer. Live frames are drawn by the camera pass into a camera image of
// the layer's size (cropped and turned as KPCameraFitting says); the pass
// over the layer shows that image, except where the selection brush has
// painted (texture 2). The panel's requests arrive as the store's one-shot
// flags, acted on and cleared in the next frame: snap (pause and take a
// still, which replaces the picture), swap (the other camera) and reset
// (live again). Applying is possible once a still was taken.
//
// Until a camera picture exists, and whenever the store says there is no
// camera permission, the pass shows the layer itself: the layer never turns
// blank for want of a picture. A position without a camera leaves it so,
// with the toast "No camera found".

#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "effects/stylise/KPCameraDelegate.h"
#include "effects/stylise/KPCameraPass.h"
#include "effects/stylise/KPCameraTextureCache.h"

class KPCameraCapturer;
class KPLayer;

class KPCameraFillFilter : public KPColorToolFilter, public KPCameraDelegate {
 public:
  explicit KPCameraFillFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPCameraFillFilter() override;

  bool isTypeProjected() const override { return true; }
  bool supportsUndoRedo() const override { return true; }
  bool isDirty() const override { return frameCaptured; }
  int selectionTextureIndex() const override { return 2; }
  std::string getFragmentShader() const override { return "camera_fill_filter_fragment_shader"; }

  void startCamera();
  void pauseCamera() { pause = true; }
  void resumeCamera() { pause = false; }
  void captureFrameAndPauseCamera();
  void commitCurrentFrame() {}
  void deviceOrientationDidChange();

  void processNewCameraFrame(const plat::media::CameraFrame& frame) override;
  void processStillImage(const plat::media::CameraFrame& still) override;

  int cameraPosition() const { return cameraPosition_; }
  bool isPaused() const { return pause; }
  bool hasCapturedFrame() const { return frameCaptured; }
  const std::shared_ptr<KPCameraCapturer>& camera() const { return mCamera; }
  const std::shared_ptr<KPMetalImage>& cameraImage() const { return mCameraImage; }
  KPCameraPass& cameraPass() { return mCameraPass; }

 protected:
  void initUniformBuffers() override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPCameraFillFilter"; }

 private:
  void actOnRequests();
  // The layer the picture is drawn for; a change clears the previous one's edit copy.
  std::shared_ptr<KPLayer> followCurrentLayer();
  void drawOnCameraImage(const std::shared_ptr<KPMetalImage>& camera, plat::Size size, bool isStill);

  std::shared_ptr<KPCameraCapturer> mCamera;
  int cameraPosition_ = 1;
  int orientation = 1;
  bool pause = false;
  bool frameCaptured = false;
  std::weak_ptr<KPLayer> mLastLayer;
  KPCameraTextureCache mTextureCache;
  KPCameraTextureCache mStillCache;
  KPCameraPass mCameraPass;
  std::shared_ptr<KPMetalImage> mCameraImage;
};
