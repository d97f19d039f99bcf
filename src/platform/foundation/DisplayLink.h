#pragma once

// The render loop's clock: a callback at a steady frame rate (60 per second
// unless asked otherwise) on a RunLoop, in the default mode only unless added
// for common modes, so ticks stop while a scroll view tracks a drag. On a
// VirtualClock, advancing one second gives exactly as many ticks as the frame
// rate. A paused link keeps its place in the loop but does not tick.
//
// The weak-target form never keeps its target alive; once the target has gone
// the link invalidates itself at its next tick.
//
// Thread-safety: everything may be called from any thread; ticks run on the
// loop's thread.

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <functional>
#include <memory>
#include <mutex>

namespace plat {

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
 public:
  using Callback = std::function<void(DisplayLink&)>;

  static constexpr int kDefaultFramesPerSecond = 60;

  static std::shared_ptr<DisplayLink> create(Callback callback);

  template <typename Target>
  static std::shared_ptr<DisplayLink> createWithWeakTarget(const std::shared_ptr<Target>& target,
                                                           void (Target::*method)()) {
    std::weak_ptr<Target> weakTarget = target;
    return create([weakTarget, method](DisplayLink& link) {
      if (auto strongTarget = weakTarget.lock()) {
        ((*strongTarget).*method)();
      } else {
        link.invalidate();
      }
    });
  }

  class ConstructionKey {
    friend class DisplayLink;
    ConstructionKey() = default;
  };
  DisplayLink(ConstructionKey, Callback callback);
  ~DisplayLink();
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;

  // Starts ticking on `loop` (the loop keeps the link alive until
  // invalidate()). Adding an invalidated link, or adding twice, does nothing.
  void addToRunLoop(RunLoop& loop, bool commonModes = false);
  void addToMainRunLoop() { addToRunLoop(RunLoop::main()); }
  // Removes the link from its loop for good and releases the callback.
  void invalidate();
  bool isValid() const;

  void setPaused(bool paused);
  bool isPaused() const;
  // Values below 1 mean the default rate.
  void setPreferredFramesPerSecond(int framesPerSecond);
  int preferredFramesPerSecond() const;

  // Inside a tick: the time of this frame, the time of the next one, and the
  // frame length, all in the loop clock's seconds.
  double timestamp() const;
  double targetTimestamp() const;
  double duration() const;

 private:
  void restartLocked();
  void tick(double scheduledTime);

  mutable std::mutex mutex_;
  std::shared_ptr<const Callback> callback_;
  std::weak_ptr<RunLoop> loop_;
  bool commonModes_ = false;
  bool valid_ = true;
  bool paused_ = false;
  int framesPerSecond_ = kDefaultFramesPerSecond;
  double timestamp_ = 0.0;
  std::shared_ptr<Timer> timer_;
  // The loop retains a running link, as it retains timers.
  std::shared_ptr<DisplayLink> selfWhileAdded_;
};

}  // namespace plat
