#pragma once

// A plain view that tells its delegate after each of its layout passes, so
// that a controller can place its children from the view's new size.

#include <memory>

#include "platform/ui/LayoutCallbackView.h"

class KPLayoutSubviewNotifierDelegate;

class KPLayoutSubviewNotifierView : public plat::ui::LayoutCallbackView {
 public:
  std::shared_ptr<KPLayoutSubviewNotifierDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPLayoutSubviewNotifierDelegate>& delegate) { delegate_ = delegate; }

 protected:
  explicit KPLayoutSubviewNotifierView(plat::Rect frame = {});

 private:
  void notify();

  std::weak_ptr<KPLayoutSubviewNotifierDelegate> delegate_;
};
