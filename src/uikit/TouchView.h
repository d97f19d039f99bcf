#pragma once

// A backdrop that reports where touches go down and keeps them: the first
// touch of each touch-down goes to the delegate and no further. Other
// phases are not handled. Main thread.

#include <memory>

#include "platform/ui/View.h"
#include "uikit/TouchViewDelegate.h"

class TouchView : public plat::ui::View {
 public:
  std::shared_ptr<TouchViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TouchViewDelegate>& delegate) { delegate_ = delegate; }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  explicit TouchView(plat::Rect frame = {}) : View(frame) {}

 private:
  std::weak_ptr<TouchViewDelegate> delegate_;
};
