#pragma once

// A shared object that one thread may replace while others read it (the
// atomic properties of the editor state).

#include <memory>

#include "core/Atomic.h"

template <typename T>
using oZSharedSlot = Atomic<std::shared_ptr<T>>;
