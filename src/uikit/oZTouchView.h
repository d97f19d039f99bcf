#pragma once

// A view that asks its delegate, point by point, whether it takes a touch or
// lets it fall through to what lies below (the layer panel's backdrop: the
// list takes its touches, the rest reach the canvas). Main thread only.

#include <memory>

#include "platform/ui/View.h"

class oZTouchViewDelegate;

class oZTouchView : public plat::ui::View {
 public:
  // Points inside are reported but never taken.
  bool passOnTouchEvent() const { return passOnTouchEvent_; }
  void setPassOnTouchEvent(bool pass) { passOnTouchEvent_ = pass; }
  std::shared_ptr<oZTouchViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<oZTouchViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool pointInsideWithEvent(plat::Point point, const plat::ui::Event* event) const override;

 protected:
  explicit oZTouchView(plat::Rect frame = {});
  void layoutSubviews() override;

 private:
  bool passOnTouchEvent_ = false;
  std::weak_ptr<oZTouchViewDelegate> delegate_;
};
