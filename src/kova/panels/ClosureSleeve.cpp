#include "kova/panels/ClosureSleeve.h"

void ClosureSleeve::invoke() const {
  if (closure_) closure_();
}

void addAction(plat::ui::Control& control, std::function<void()> closure, uint32_t controlEvents) {
  auto sleeve = std::make_shared<ClosureSleeve>(std::move(closure));
  // The sleeve is its own key among the control's targets; the control's
  // list of actions is what keeps it, and a running action holds its own
  // copy, so the sleeve lives while its closure runs.
  const void* key = sleeve.get();
  control.addTargetActionForControlEvents(
      key, [sleeve = std::move(sleeve)](plat::ui::Control&) { sleeve->invoke(); }, controlEvents);
}
