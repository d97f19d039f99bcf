#pragma once

// A process-wide cache that the program's shutdown empties (see
// ProcessCaches.h). Made as a function-local static, it holds a T made by
// default and hands it out; emptying swaps in a fresh T and then releases the
// old one, so a destructor that reaches the cache again finds it empty.
//
//   std::shared_ptr<KPSessionBrowserContainer>& container() {
//     static plat::ProcessCache<std::shared_ptr<KPSessionBrowserContainer>> shared;
//     return *shared;
//   }

#include <utility>

#include "platform/foundation/ProcessCaches.h"

namespace plat {

template <class T>
class ProcessCache {
 public:
  ProcessCache() : id_(ProcessCaches::add([this] { empty(); })) {}
  ~ProcessCache() { ProcessCaches::remove(id_); }
  ProcessCache(const ProcessCache&) = delete;
  ProcessCache& operator=(const ProcessCache&) = delete;

  T& operator*() { return value_; }
  T* operator->() { return &value_; }

  // The old value is released at the end of the statement, after the fresh
  // one is in place.
  void empty() { std::exchange(value_, T{}); }

 private:
  T value_{};
  ProcessCaches::Id id_;
};

}  // namespace plat
