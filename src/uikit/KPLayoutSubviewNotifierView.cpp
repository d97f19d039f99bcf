/*
 * Forwards the base class's layout callback to the delegate, held weakly and skipped once it is
 * gone.
 */
#include "uikit/KPLayoutSubviewNotifierView.h"

#include "uikit/KPLayoutSubviewNotifierDelegate.h"

KPLayoutSubviewNotifierView::KPLayoutSubviewNotifierView(plat::Rect frame)
    : LayoutCallbackView([this] { notify(); }) {
  setFrame(frame);
}

void KPLayoutSubviewNotifierView::notify() {
  if (auto listener = delegate()) listener->layoutSubviews(*this);
}
