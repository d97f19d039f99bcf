#pragma once

// Closures as control actions. addAction attaches a closure to a control
// for some control events (touch up inside by default); a control may carry
// several, each run in the order attached. Each closure is held in its own
// sleeve, which the control keeps for as long as the control lives, so a
// closure goes with its control and never outlives it. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Control.h"

class ClosureSleeve {
 public:
  explicit ClosureSleeve(std::function<void()> closure) : closure_(std::move(closure)) {}

  void invoke() const;

 private:
  std::function<void()> closure_;
};

inline constexpr uint32_t addActionDefaultControlEvents = plat::ui::ControlEventTouchUpInside;

void addAction(plat::ui::Control& control, std::function<void()> closure,
               uint32_t controlEvents = addActionDefaultControlEvents);
