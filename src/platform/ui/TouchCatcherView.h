#pragma once

// A view that takes the touches that land on it (not on its subviews) and
// reports each one that ends on it: the backdrop of menus and presentations,
// where a tap outside the content closes it.

#include <functional>

#include "platform/ui/View.h"

namespace plat::ui {

class TouchCatcherView : public View {
 public:
  void touchesBeganWithEvent(const TouchList&, const Event&) override {}
  void touchesMovedWithEvent(const TouchList&, const Event&) override {}
  void touchesEndedWithEvent(const TouchList& touches, const Event& event) override;
  void touchesCancelledWithEvent(const TouchList&, const Event&) override {}

 protected:
  explicit TouchCatcherView(std::function<void()> onTap, Rect frame = {})
      : View(frame), onTap_(std::move(onTap)) {}

 private:
  std::function<void()> onTap_;
};

}  // namespace plat::ui
