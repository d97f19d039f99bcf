#include "platform/foundation/Invariant.h"

#include <mutex>

#include "platform/foundation/Log.h"

namespace plat {
namespace {

std::mutex gHandlerMutex;
InvariantHandler gHandler;

}  // namespace

void setInvariantHandler(InvariantHandler handler) {
  std::lock_guard lock(gHandlerMutex);
  gHandler = std::move(handler);
}

void reportInvariant(std::string_view where, std::string_view what) {
  InvariantHandler handler;
  {
    std::lock_guard lock(gHandlerMutex);
    handler = gHandler;
  }
  if (handler) {
    handler(where, what);
    return;
  }
  logError("invariant broken in {}: {}", where, what);
}

}  // namespace plat
