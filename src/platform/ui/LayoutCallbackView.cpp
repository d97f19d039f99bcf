/*
 * Runs the owner's callback on a layout pass; an empty callback does nothing.
 */
#include "platform/ui/LayoutCallbackView.h"

namespace plat::ui {

LayoutCallbackView::LayoutCallbackView(std::function<void()> layout) : layout_(std::move(layout)) {}

void LayoutCallbackView::layoutSubviews() {
  if (layout_) layout_();
}

}  // namespace plat::ui
