/*
 * Holds its delegate weakly: once that has gone, a touch is swallowed without a report.
 */
#include "uikit/TouchView.h"

#include "platform/ui/Touch.h"

void TouchView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (touches.empty()) return;
  if (const auto delegate = delegate_.lock()) delegate->touchBeganAt(touches.front()->locationInView(this));
}
