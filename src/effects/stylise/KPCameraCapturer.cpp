/*
 * Ties one device to one capturer: create() opens and starts it, the device then calls back with
 * frames and stills, and the destructor stops it. Each callback locks the weak owner first, so
 * whatever arrives after the owner has gone is dropped.
 */
#include "effects/stylise/KPCameraCapturer.h"

#include "platform/media/CameraSystem.h"

KPCameraCapturer::KPCameraCapturer(Token, std::unique_ptr<plat::media::CameraDevice> device, int position,
                                   std::weak_ptr<KPCameraDelegate> delegate)
    : device_(std::move(device)), position_(position), delegate_(std::move(delegate)) {}

std::shared_ptr<KPCameraCapturer> KPCameraCapturer::create(int position,
                                                           std::weak_ptr<KPCameraDelegate> delegate) {
  auto device = plat::media::CameraSystem::current()->open(plat::media::CameraPosition(position));
  if (!device) return nullptr;
  auto capturer =
      std::make_shared<KPCameraCapturer>(Token{}, std::move(device), position, std::move(delegate));
  // Starting takes a shared pointer to the capturer, which does not exist yet inside the
  // constructor, so it has to happen here.
  capturer->device_->start(capturer);
  if (const auto owner = capturer->delegate_.lock()) owner->cameraHasConnected();
  return capturer;
}

KPCameraCapturer::~KPCameraCapturer() {
  if (device_) device_->stop();
}

void KPCameraCapturer::captureStillImage() {
  device_->captureStill();
}

void KPCameraCapturer::cameraFrame(const plat::media::CameraFrame& frame) {
  if (const auto owner = delegate_.lock()) owner->processNewCameraFrame(frame);
}

void KPCameraCapturer::cameraStill(const plat::media::CameraFrame& still) {
  if (const auto owner = delegate_.lock()) owner->processStillImage(still);
}
