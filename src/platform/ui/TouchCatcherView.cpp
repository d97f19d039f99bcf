#include "platform/ui/TouchCatcherView.h"

#include "platform/ui/Touch.h"

namespace plat::ui {

void TouchCatcherView::touchesEndedWithEvent(const TouchList& touches, const Event&) {
  if (touches.empty() || touches.front()->view().get() != this || !onTap_) return;
  // The handler may remove this view; keep it alive until it returns.
  auto self = shared_from_this();
  auto onTap = onTap_;
  onTap();
}

}  // namespace plat::ui
