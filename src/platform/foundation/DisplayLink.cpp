/*
 * Drives a frame callback from a repeating Timer on a run loop. Adding the link makes it hold a
 * reference to itself, which invalidate() drops; the timer refers to it only weakly. A change of
 * pause state or frame rate replaces the timer through restartLocked(). Each tick works out its
 * frame time under the mutex and calls back after releasing it.
 */
#include "platform/foundation/DisplayLink.h"

#include <algorithm>
#include <cmath>

namespace plat {

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback) {
  return std::make_shared<DisplayLink>(ConstructionKey{}, std::move(callback));
}

// The callback is shared so that a tick can hold on to it while invalidate() drops the link's own
// reference.
DisplayLink::DisplayLink(ConstructionKey, Callback callback)
    : callback_(std::make_shared<const Callback>(std::move(callback))) {}

DisplayLink::~DisplayLink() {
  if (timer_) timer_->invalidate();
}

void DisplayLink::addToRunLoop(RunLoop& loop, bool commonModes) {
  std::lock_guard lock(mutex_);
  // A link that was never added has an empty loop_, which counts as expired; so does one whose
  // loop is gone, and that link may be added again.
  if (!valid_ || !loop_.expired()) return;
  loop_ = loop.weak_from_this();
  commonModes_ = commonModes;
  selfWhileAdded_ = shared_from_this();
  restartLocked();
}

// The frame timer holds the link weakly, so that the link's own reference is
// the one that keeps it alive and invalidate() can drop everything.
void DisplayLink::restartLocked() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  auto loop = loop_.lock();
  // A paused link has no timer, but loop_ stays set, so unpausing can build a new one here.
  if (!loop || !valid_ || paused_) return;
  std::weak_ptr<DisplayLink> weakSelf = weak_from_this();
  timer_ = Timer::scheduled(*loop, 1.0 / framesPerSecond_,
                            Timer::Options{.repeats = true, .commonModes = commonModes_},
                            [weakSelf](Timer& timer) {
                              if (auto self = weakSelf.lock()) self->tick(timer.fireDate());
                            });
}

// A tick that comes late (the loop was busy or tracking) is stamped with the
// latest frame boundary, so that animations never see a stale frame time.
void DisplayLink::tick(double scheduledTime) {
  auto loop = loop_.lock();
  double now = loop ? loop->clock()->now() : scheduledTime;
  std::shared_ptr<const Callback> callback;
  {
    std::lock_guard lock(mutex_);
    // Another thread may have paused or invalidated the link after the timer fired.
    if (!valid_ || paused_) return;
    double frame = 1.0 / framesPerSecond_;
    // At 60 frames per second, a tick due at 1.0 that runs at 1.04 is 2.4 frames late, so it is
    // stamped 1.0 + 2/60, about 1.033. The added resolution keeps a quotient that rounds to just
    // under a whole number from losing a frame.
    double missedFrames = std::floor((now - scheduledTime) / frame + Clock::kResolution);
    timestamp_ = scheduledTime + std::max(missedFrames, 0.0) * frame;
    callback = callback_;
  }
  auto keepAlive = shared_from_this();
  // Called without the mutex, which is not recursive: the callback may call timestamp(),
  // setPaused() or invalidate(), and each of them locks it.
  if (callback && *callback) (*callback)(*this);
}

void DisplayLink::invalidate() {
  // These locals outlive the lock scope below, so the references are dropped with the mutex
  // released. Dropping `self` may destroy the link and its mutex, and destroying the callback may
  // run code that calls back into the link.
  std::shared_ptr<Timer> timer;
  std::shared_ptr<DisplayLink> self;
  std::shared_ptr<const Callback> callback;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    valid_ = false;
    timer = std::move(timer_);
    self = std::move(selfWhileAdded_);
    callback = std::move(callback_);
  }
  if (timer) timer->invalidate();
}

bool DisplayLink::isValid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

void DisplayLink::setPaused(bool paused) {
  std::lock_guard lock(mutex_);
  // Setting the same state again must not restart a running timer, which would shift its frame
  // times.
  if (paused_ == paused) return;
  paused_ = paused;
  restartLocked();
}

bool DisplayLink::isPaused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void DisplayLink::setPreferredFramesPerSecond(int framesPerSecond) {
  std::lock_guard lock(mutex_);
  int rate = framesPerSecond < 1 ? kDefaultFramesPerSecond : framesPerSecond;
  if (rate == framesPerSecond_) return;
  framesPerSecond_ = rate;
  restartLocked();
}

int DisplayLink::preferredFramesPerSecond() const {
  std::lock_guard lock(mutex_);
  return framesPerSecond_;
}

double DisplayLink::timestamp() const {
  std::lock_guard lock(mutex_);
  return timestamp_;
}

double DisplayLink::duration() const {
  std::lock_guard lock(mutex_);
  return 1.0 / framesPerSecond_;
}

double DisplayLink::targetTimestamp() const {
  std::lock_guard lock(mutex_);
  return timestamp_ + 1.0 / framesPerSecond_;
}

}  // namespace plat
