#pragma once

// Actions ordered by deadline; actions with equal deadlines keep the order in
// which they were added. Each action carries a mask of the run-loop modes in
// which it may run. Not synchronised: owners guard it with their own lock.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace plat {

class DeadlineList {
 public:
  using Id = std::uint64_t;
  static constexpr unsigned kAllModes = ~0u;

  Id add(double deadline, std::function<void()> action, unsigned modes = kAllModes);
  // False when the action already ran or was removed.
  bool remove(Id id);
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  // The earliest deadline among actions allowed in `modes`.
  std::optional<double> earliestDeadline(unsigned modes = kAllModes) const;
  // Removes and returns the earliest action allowed in `modes` (empty when
  // there is none).
  std::function<void()> takeEarliest(unsigned modes = kAllModes);

 private:
  struct Entry {
    std::function<void()> action;
    unsigned modes;
  };
  using Key = std::pair<double, Id>;

  std::map<Key, Entry>::const_iterator findEarliest(unsigned modes) const;

  std::map<Key, Entry> entries_;
  std::map<Id, double> deadlines_;
  Id nextId_ = 1;
};

}  // namespace plat
