#pragma once

// States that must not happen (an index outside the stack it names, an undo
// out of step with its document, a pass whose pipeline never built) are
// reported here instead of being swallowed by an early return.
//
// What it promises
// - reportInvariant logs the place and what broke as an error line, from any
//   thread, and carries on: callers still recover (return false, skip the
//   step) after reporting.
// - An installed handler receives every report in place of the log line;
//   test programs install one that fails the running test.
//
// What it leaves to callers
// - Documented answers ("null when the key is missing") are not invariant
//   failures; only states the code itself should have prevented are.

#include <fmt/core.h>

#include <functional>
#include <string_view>
#include <utility>

namespace plat {

// `where` names the function ("KPLayerStack::moveLayerFromTo"), `what` says
// what broke with the values involved.
using InvariantHandler = std::function<void(std::string_view where, std::string_view what)>;

// An empty handler restores the log line.
void setInvariantHandler(InvariantHandler handler);
void reportInvariant(std::string_view where, std::string_view what);

template <typename... Args>
void reportInvariant(std::string_view where, fmt::format_string<Args...> format, Args&&... args) {
  reportInvariant(where, std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

}  // namespace plat
