#pragma once

// The list of process-wide caches of the program's own objects (a screen kept
// for its next showing, a shared panel, a picker's sources). The program's
// shutdown empties them all on the main thread before main returns, so that
// nothing they hold (views, controllers, GPU objects) is released during
// static destruction, after the services it reaches are gone.
//
// What it promises
// - emptyAll empties the caches newest first, each once per call; a cache
//   filled again afterwards is emptied by the next call.
// - Caches are normally ProcessCache<T> statics, which add and remove
//   themselves.
//
// What it leaves to callers
// - emptyAll runs on the main thread (a call from another reports an
//   invariant and does nothing), after the work that uses the caches has
//   ended.

#include <cstdint>
#include <functional>

namespace plat {

class ProcessCaches {
 public:
  using Id = std::uint64_t;

  static Id add(std::function<void()> empty);
  static void remove(Id id);
  static void emptyAll();
};

}  // namespace plat
