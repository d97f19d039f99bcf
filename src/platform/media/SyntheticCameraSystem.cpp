/*
 * Makes camera pictures on demand for tests and routes them to the cameras that are started.
 * Devices hold the system weakly and the system holds their receivers weakly, so neither keeps the
 * other alive. A frame is drawn anew for each running receiver, while a still comes from the queue
 * first. mutex_ guards the receiver list and the still queue.
 */
#include "platform/media/SyntheticCameraSystem.h"

#include <algorithm>

#include "platform/media/CameraFrameMailbox.h"
#include "platform/media/SyntheticCameraDevice.h"

namespace plat::media {

namespace {

constexpr uint8_t kPadding = 0x7f;

}  // namespace

bool SyntheticCameraSystem::hasCamera(CameraPosition position) {
  return position == CameraPosition::Back ? settings_.back : settings_.front;
}

CameraAuthorization SyntheticCameraSystem::authorization(CameraPosition position) {
  if (!hasCamera(position) || settings_.denied) return CameraAuthorization::Denied;
  return CameraAuthorization::Authorized;
}

std::unique_ptr<CameraDevice> SyntheticCameraSystem::open(CameraPosition position) {
  if (authorization(position) != CameraAuthorization::Authorized) return nullptr;
  ++opened_;
  // weak_from_this is empty unless a shared_ptr owns the system, and the device could then never
  // register.
  return std::make_unique<SyntheticCameraDevice>(weak_from_this(), position);
}

std::array<uint8_t, 4> SyntheticCameraSystem::patternPixel(int x, int y, int width, int height) {
  // Integer ramp from 0 to 255: with 48 columns, x = 24 gives 24 * 255 / 47 = 130. A size of 1
  // gives 0 instead of dividing by zero.
  const auto ramp = [](int at, int size) { return uint8_t(size > 1 ? at * 255 / (size - 1) : 0); };
  const bool corner = x < width / 3 && y < height / 4;
  return {ramp(x, width), ramp(y, height), uint8_t(corner ? 255 : 40), 255};
}

CameraFrame SyntheticCameraSystem::pattern(int width, int height, int rowPadding) {
  // A width of 48 with 16 bytes of padding gives 208 bytes per row; the loop below leaves the last
  // 16 at kPadding.
  const int bytesPerRow = width * 4 + rowPadding;
  auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(bytesPerRow) * size_t(height), kPadding);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto p = patternPixel(x, y, width, height);
      std::copy(p.begin(), p.end(), bytes->data() + size_t(y) * size_t(bytesPerRow) + size_t(x) * 4);
    }
  return {width, height, bytesPerRow, std::move(bytes)};
}

void SyntheticCameraSystem::started(const std::shared_ptr<Receiver>& receiver) {
  std::lock_guard lock(mutex_);
  // A camera stopped and started again is still listed; a second entry would bring it each frame
  // twice.
  const bool listed = std::any_of(started_.begin(), started_.end(),
                                  [&](const auto& weak) { return weak.lock() == receiver; });
  if (!listed) started_.push_back(receiver);
}

int SyntheticCameraSystem::deliverFrame() {
  // Strong pointers are collected under the lock and used after its release, so mailbox code does
  // not run with mutex_ held.
  std::vector<std::shared_ptr<Receiver>> live;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(started_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : started_)
      if (const auto receiver = weak.lock(); receiver && receiver->running) live.push_back(receiver);
  }
  for (const auto& receiver : live)
    receiver->mailbox->postFrame(pattern(settings_.width, settings_.height, settings_.rowPadding));
  return int(live.size());
}

void SyntheticCameraSystem::queueStill(CameraFrame still) {
  std::lock_guard lock(mutex_);
  stills_.push_back(std::move(still));
}

CameraFrame SyntheticCameraSystem::nextStill() {
  std::lock_guard lock(mutex_);
  if (stills_.empty()) return pattern(settings_.stillWidth, settings_.stillHeight, settings_.rowPadding);
  CameraFrame still = std::move(stills_.front());
  stills_.pop_front();
  return still;
}

}  // namespace plat::media
