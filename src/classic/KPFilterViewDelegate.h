#pragma once

// What the canvas overlay tells its page: a touch began, and a short, still
// touch became a tap (reported 0.2 s after the finger lifted, with the touch
// set and the event of the touch that ended it).

#include "platform/ui/Event.h"
#include "platform/ui/Responder.h"

class KPFilterViewDelegate {
 public:
  virtual ~KPFilterViewDelegate() = default;
  virtual void filterViewTouched() = 0;
  virtual void filterViewTappedWithEvent(const plat::ui::TouchList& touches,
                                         const plat::ui::Event& event) = 0;
};
