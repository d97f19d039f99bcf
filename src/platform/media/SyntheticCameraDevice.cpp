/*
 * Ties a test camera to its system through a shared Receiver: start sets running and registers it,
 * after which the system posts into the mailbox until stop clears the flag; with the system gone,
 * start and captureStill bring no pictures.
 */
#include "platform/media/SyntheticCameraDevice.h"

#include "platform/media/CameraFrameMailbox.h"

namespace plat::media {

SyntheticCameraDevice::SyntheticCameraDevice(std::weak_ptr<SyntheticCameraSystem> system,
                                             CameraPosition position)
    : system_(std::move(system)),
      position_(position),
      receiver_(std::make_shared<SyntheticCameraSystem::Receiver>()) {
  receiver_->mailbox = std::make_shared<CameraFrameMailbox>();
}

SyntheticCameraDevice::~SyntheticCameraDevice() {
  stop();
}

void SyntheticCameraDevice::start(std::weak_ptr<CameraDelegate> delegate) {
  receiver_->mailbox->setDelegate(std::move(delegate));
  // A start while already running only swaps the delegate and does not register again.
  if (receiver_->running.exchange(true)) return;
  if (const auto system = system_.lock()) system->started(receiver_);
}

void SyntheticCameraDevice::stop() {
  receiver_->running = false;
}

void SyntheticCameraDevice::captureStill() {
  if (const auto system = system_.lock()) receiver_->mailbox->postStill(system->nextStill());
}

}  // namespace plat::media
