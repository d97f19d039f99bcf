/*
 * Keeps a list of observer records and hands each posted notification to those that match. A
 * record is shared by the list, the observation handed out for it and any delivery in progress,
 * and its active flag is what ends it for all of them. The mutex guards the list only; handlers
 * are called outside it.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/NeverDestroyed.h"

namespace plat {

struct NotificationCenter::Record {
  const void* owner = nullptr;
  std::string name;
  const void* sender = nullptr;
  Handler handler;
  std::optional<DispatchQueue> queue;
  // Atomic because an observation clears it without the centre's mutex, perhaps while another
  // thread is delivering.
  std::atomic<bool> active{true};

  bool matches(const Notification& notification) const {
    return (name.empty() || name == notification.name) && (!sender || sender == notification.object);
  }
};

namespace {

void deliver(const std::shared_ptr<NotificationCenter::Record>& record, const Notification& notification) {
  // Checked right before the call rather than when receivers are chosen, so a removal made in
  // between, by an earlier handler or while the delivery sat in a queue, still counts.
  if (record->active) record->handler(notification);
}

}  // namespace

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
  // Without this test a self-move would end the observation it is meant to keep.
  if (this != &other) {
    remove();
    record_ = std::move(other.record_);
  }
  return *this;
}

// Only marks the record: the centre sweeps it out at its next add or post, so
// an observation never needs its centre to still exist.
void NotificationCenter::Observation::remove() {
  if (record_) record_->active = false;
  record_.reset();
}

bool NotificationCenter::Observation::isActive() const {
  return record_ && record_->active;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NeverDestroyed<NotificationCenter> center;
  return *center;
}

std::shared_ptr<NotificationCenter::Record> NotificationCenter::add(const void* owner, std::string name,
                                                                    const void* sender, Handler handler,
                                                                    std::optional<DispatchQueue> queue) {
  auto record = std::make_shared<Record>();
  record->owner = owner;
  record->name = std::move(name);
  record->sender = sender;
  record->handler = std::move(handler);
  record->queue = std::move(queue);
  std::lock_guard lock(mutex_);
  // Sweeping here as well as in post keeps the list from growing when observers come and go but
  // nothing is posted.
  purgeEndedLocked();
  records_.push_back(record);
  return record;
}

NotificationCenter::Observation NotificationCenter::addObserver(std::string name, const void* sender,
                                                                Handler handler,
                                                                std::optional<DispatchQueue> queue) {
  // The null owner keeps these records out of reach of removeObserver, which ignores null.
  return Observation(add(nullptr, std::move(name), sender, std::move(handler), std::move(queue)));
}

void NotificationCenter::addObserver(const void* owner, std::string name, const void* sender,
                                     Handler handler) {
  // The returned record is dropped: the list alone keeps it, until removeObserver ends it.
  add(owner, std::move(name), sender, std::move(handler), std::nullopt);
}

void NotificationCenter::purgeEndedLocked() {
  std::erase_if(records_, [](const auto& record) { return !record->active; });
}

void NotificationCenter::removeObserver(const void* owner) {
  if (!owner) return;
  std::lock_guard lock(mutex_);
  std::erase_if(records_, [owner](const auto& record) {
    if (record->owner != owner) return false;
    // Erasing is not enough, since a post under way may hold the record in its own list of
    // receivers.
    record->active = false;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  if (!owner) return;
  std::lock_guard lock(mutex_);
  std::erase_if(records_, [owner, &name](const auto& record) {
    // Names are compared exactly, so an observer of every name (empty) is not ended by removing
    // one particular name.
    if (record->owner != owner || record->name != name) return false;
    record->active = false;
    return true;
  });
}

void NotificationCenter::post(std::string name, const void* sender, Value userInfo) {
  post(Notification{std::move(name), sender, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Record>> receivers;
  {
    std::lock_guard lock(mutex_);
    purgeEndedLocked();
    for (const auto& record : records_) {
      if (record->matches(notification)) receivers.push_back(record);
    }
  }
  // Handlers run without the lock so that they may post, add and remove.
  for (const auto& record : receivers) {
    if (!record->queue) {
      deliver(record, notification);
      continue;
    }
    // The block may run after post has returned, so it holds its own copy of the notification and
    // a share of the record. The sender pointer is copied as it is and keeps nothing alive.
    record->queue->async([record, copy = notification] { deliver(record, copy); });
  }
}

}  // namespace plat
