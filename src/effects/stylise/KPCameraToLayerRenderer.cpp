/*
 * Receives live frames and stills from the capturer, uploads them and draws them into an edit copy
 * that it puts on the current layer. Each picture looks up its target anew, so a layer change
 * takes effect with the next one. Stills and live frames have separate caches, so neither
 * overwrites the other's texture or forces it to be remade at another size.
 */
#include "effects/stylise/KPCameraToLayerRenderer.h"

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "effects/stylise/KPCameraAccess.h"
#include "effects/stylise/KPCameraCapturer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

void requestRender() {
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

}  // namespace

KPCameraToLayerRenderer::KPCameraToLayerRenderer() {
  orientation = KPCameraFitting::currentStatusBarOrientation();
  // The callback holds a bare this, so the destructor has to remove the observer.
  plat::NotificationCenter::defaultCenter().addObserver(
      this, oZAppData::kDeviceOrientationDidChangeNotification, nullptr,
      [this](const plat::Notification&) { deviceOrientationDidChange(); });
}

KPCameraToLayerRenderer::~KPCameraToLayerRenderer() {
  plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void KPCameraToLayerRenderer::deviceOrientationDidChange() {
  orientation = KPCameraFitting::currentStatusBarOrientation();
}

bool KPCameraToLayerRenderer::startCamera() {
  // The old camera is released before the access check, so a refusal leaves no camera at all. The
  // renderer must already be owned by a shared_ptr, because shared_from_this is used below; the
  // capturer gets only a weak pointer and does not keep the renderer alive.
  mCamera.reset();
  if (!KPCameraAccess::tellUser(KPCameraAccess::check(plat::media::CameraPosition(cameraPosition))))
    return false;
  mCamera = KPCameraCapturer::create(cameraPosition, std::weak_ptr<KPCameraDelegate>(shared_from_this()));
  return mCamera != nullptr;
}

void KPCameraToLayerRenderer::captureFrameAndPauseCamera() {
  pause = true;
  if (mCamera) mCamera->captureStillImage();
}

void KPCameraToLayerRenderer::removeEditedImage() {
  // Only an edit copy that is this renderer's own target is cleared; another tool's stays on the
  // layer.
  if (const auto layer = oZAppData::getAppData()->getCurrentLayer(); layer && mMetalTarget)
    if (layer->editedImage() == mMetalTarget) layer->setEditedImage(nullptr);
  mMetalTarget.reset();
  requestRender();
}

std::shared_ptr<KPMetalImage> KPCameraToLayerRenderer::targetForCurrentLayer() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  const auto last = mLastLayer.lock();
  if (last && last != layer) {
    if (last->editedImage() == mMetalTarget) last->setEditedImage(nullptr);
    mMetalTarget.reset();
  }
  mLastLayer = layer;
  if (!layer || !layer->image()) return nullptr;
  if (mMetalTarget && layer->editedImage() == mMetalTarget) return mMetalTarget;
  // An edited image equal to the layer's own image counts as no edit copy. Anything else here
  // belongs to another tool, since our own target has already been returned above.
  if (layer->editedImage() != layer->image()) {
    plat::logWarning("Camera Fill: the layer is being edited by another tool; the camera picture waits");
    return nullptr;
  }
  mMetalTarget =
      KPMetalImage::createWithSizeAndUsage(layer->image()->size(), KPMetalImage::kReadWriteRenderUsage);
  layer->setEditedImage(mMetalTarget);
  return mMetalTarget;
}

void KPCameraToLayerRenderer::draw(const std::shared_ptr<KPMetalImage>& camera, plat::Size size,
                                   bool isStill) {
  if (!camera) return;
  // This call must come first: it sets mLastLayer, which the next line locks to get the layer that
  // belongs to the target.
  const auto target = targetForCurrentLayer();
  const auto layer = mLastLayer.lock();
  if (!target || !layer) return;
  mCameraPass.drawMetalTexture({camera, size, layer->image(), target, isStill, cameraPosition,
                                KPCameraFitting::currentCase(orientation)});
  requestRender();
}

void KPCameraToLayerRenderer::processNewCameraFrame(const plat::media::CameraFrame& frame) {
  if (pause) return;
  // The frame turned to portrait: its height across, its width down.
  draw(mTextureCache.imageForFrame(frame), {double(frame.height), double(frame.width)}, false);
}

void KPCameraToLayerRenderer::processStillImage(const plat::media::CameraFrame& still) {
  // Not stopped by pause, because captureFrameAndPauseCamera sets pause before it asks for the
  // still. The size is passed unswapped, unlike a live frame's: 1920 by 1080 stays 1920 by 1080.
  draw(mStillCache.imageForFrame(still), {double(still.width), double(still.height)}, true);
}
