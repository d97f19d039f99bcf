/*
 * Keeps one mutex-guarded list of emptying callbacks in the order they were added. An id counts up
 * from 1 and is not handed out again, so remove erases exactly the entry that add made. emptyAll
 * walks a copy of the list taken from the back, on the main loop's thread only.
 */
#include "platform/foundation/ProcessCaches.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/Invariant.h"
#include "platform/foundation/NeverDestroyed.h"
#include "platform/foundation/RunLoop.h"

namespace plat {
namespace {

struct Entry {
  ProcessCaches::Id id;
  std::function<void()> empty;
};

struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;
  ProcessCaches::Id nextId = 1;
};

Registry& registry() {
  static NeverDestroyed<Registry> shared;
  return *shared;
}

// Reverse iterators over the append-only order give newest first: ids 1, 2, 3 come out as 3, 2, 1.
// A cache added during emptyAll is not in this copy and waits for the next call.
std::vector<Entry> entriesNewestFirst() {
  std::lock_guard lock(registry().mutex);
  return {registry().entries.rbegin(), registry().entries.rend()};
}

}  // namespace

ProcessCaches::Id ProcessCaches::add(std::function<void()> empty) {
  std::lock_guard lock(registry().mutex);
  const Id id = registry().nextId++;
  registry().entries.push_back({id, std::move(empty)});
  return id;
}

void ProcessCaches::remove(Id id) {
  std::lock_guard lock(registry().mutex);
  std::erase_if(registry().entries, [id](const Entry& entry) { return entry.id == id; });
}

void ProcessCaches::emptyAll() {
  if (!RunLoop::main().isCurrentThread()) {
    reportInvariant("ProcessCaches::emptyAll", "called off the main thread; the caches are left as they are");
    return;
  }
  // Without the lock: emptying releases objects whose destructors may reach
  // other caches, or make one (a cache first used while another empties).
  for (const Entry& entry : entriesNewestFirst()) entry.empty();
}

}  // namespace plat
