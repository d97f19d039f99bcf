/*
 * Keeps actions sorted by deadline and then id in one map, and each id's deadline in a second, so
 * that remove() can rebuild the sorted key from an id alone.
 */
#include "platform/foundation/DeadlineList.h"

namespace plat {

DeadlineList::Id DeadlineList::add(double deadline, std::function<void()> action, unsigned modes) {
  Id id = nextId_++;
  entries_.emplace(Key{deadline, id}, Entry{std::move(action), modes});
  deadlines_.emplace(id, deadline);
  return id;
}

bool DeadlineList::remove(Id id) {
  auto found = deadlines_.find(id);
  if (found == deadlines_.end()) return false;
  entries_.erase(Key{found->second, id});
  deadlines_.erase(found);
  return true;
}

std::map<DeadlineList::Key, DeadlineList::Entry>::const_iterator DeadlineList::findEarliest(
    unsigned modes) const {
  // Entries sharing no bit with `modes` are stepped over and stay queued, so a later deadline may
  // be returned.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.modes & modes) return it;
  }
  return entries_.end();
}

std::optional<double> DeadlineList::earliestDeadline(unsigned modes) const {
  auto it = findEarliest(modes);
  if (it == entries_.end()) return std::nullopt;
  return it->first.first;
}

std::function<void()> DeadlineList::takeEarliest(unsigned modes) {
  auto it = findEarliest(modes);
  if (it == entries_.end()) return {};
  // Looking the key up again gives a mutable iterator, which moving the action out needs.
  auto taken = entries_.find(it->first);
  std::function<void()> action = std::move(taken->second.action);
  deadlines_.erase(taken->first.second);
  entries_.erase(taken);
  return action;
}

}  // namespace plat
