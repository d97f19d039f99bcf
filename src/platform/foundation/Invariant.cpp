/*
 * Passes each report to one process-wide handler, or to the error log while none is set.
 */
#include "platform/foundation/Invariant.h"

#include "platform/foundation/HandlerSlot.h"
#include "platform/foundation/Log.h"

namespace plat {
namespace {

HandlerSlot<InvariantHandler> gHandler;

}  // namespace

void setInvariantHandler(InvariantHandler handler) {
  gHandler.set(std::move(handler));
}

void reportInvariant(std::string_view where, std::string_view what) {
  // Calls a copy, so replacing the handler meanwhile does no harm.
  if (const InvariantHandler handler = gHandler.get()) {
    handler(where, what);
    return;
  }
  logError("invariant broken in {}: {}", where, what);
}

}  // namespace plat
