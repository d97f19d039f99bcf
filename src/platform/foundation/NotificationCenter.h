#pragma once

// Named notifications from any part of the program to whoever observes them.
// An observer names the notification (empty: every name) and optionally the
// sender it listens to (nullptr: any sender). Delivery is synchronous on the
// posting thread, in the order observers were added, unless the observer names
// a queue, in which case it is queued there.
//
// Thread-safe: post, add and remove from any thread. An observer removed
// during a delivery (by an earlier observer of the same post, say) is not
// called afterwards; a call already running on another thread finishes.

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct Notification {
  std::string name;
  // Identity of the sender, never dereferenced here.
  const void* object = nullptr;
  Value userInfo;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;
  struct Record;

  // Keeps an observation alive; destroying it or calling remove() ends it.
  // It may outlive its centre.
  class Observation {
   public:
    Observation() = default;
    ~Observation() { remove(); }
    Observation(Observation&& other) noexcept = default;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    void remove();
    bool isActive() const;

   private:
    friend class NotificationCenter;
    explicit Observation(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    std::shared_ptr<Record> record_;
  };

  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  [[nodiscard]] Observation addObserver(std::string name, const void* sender, Handler handler,
                                        std::optional<DispatchQueue> queue = std::nullopt);
  // Observations owned by an object, ended together by removeObserver(owner),
  // the way views leave the centre when they go away.
  void addObserver(const void* owner, std::string name, const void* sender, Handler handler);
  void removeObserver(const void* owner);
  void removeObserver(const void* owner, const std::string& name);

  void post(std::string name, const void* sender = nullptr, Value userInfo = Value());
  void post(const Notification& notification);

 private:
  std::shared_ptr<Record> add(const void* owner, std::string name, const void* sender, Handler handler,
                              std::optional<DispatchQueue> queue);
  // Drops records whose observation has ended; called with the lock held.
  void purgeEndedLocked();

  std::mutex mutex_;
  std::vector<std::shared_ptr<Record>> records_;
};

}  // namespace plat
