#pragma once

// The base of small panels that float over a screen in place: a rounded,
// shadowed panel of a preferred size, added as a child of a parent
// controller, over a backdrop that covers the parent's whole view. A touch
// going down on the backdrop outside the panel closes it. Panel and backdrop
// fade in and out over 0.1 s; the hooks run before and after each fade.
//
// Placing next to a point keeps the panel 10 points inside the first
// window's safe area where there is room (else on the bare insets); the
// right and bottom margins win over the left and top ones, so a panel larger
// than the room sits against the right or bottom margin. A dismissed panel
// can be shown again; showing one that is shown is not guarded against.
// Main thread.

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/ViewController.h"
#include "uikit/TouchView.h"

class FloatingViewController : public plat::ui::ViewController, public TouchViewDelegate {
 public:
  static constexpr double kFadeDuration = 0.1;

  const std::shared_ptr<TouchView>& touchView() const { return touchView_; }

  virtual plat::Size preferredSize() const { return {200, 200}; }
  virtual plat::graphics::Color touchViewBackgroundColor() const { return plat::graphics::Color::clear(); }

  // Next to `point` of the parent's view: centred on it, or with `above` its
  // bottom edge on it.
  virtual void showInAt(const std::shared_ptr<plat::ui::ViewController>& parent, plat::Point point,
                        bool above = false);
  // Centred horizontally, at `y` but at least 10 points above the bottom.
  virtual void showInAtY(const std::shared_ptr<plat::ui::ViewController>& parent, double y);
  virtual void showCentered(const std::shared_ptr<plat::ui::ViewController>& parent);
  // At exactly `frame` of the parent's view.
  virtual void showInFrame(const std::shared_ptr<plat::ui::ViewController>& parent, const plat::Rect& frame);
  virtual void dismiss();

  virtual void willShow() {}
  virtual void didShow() {}
  virtual void willDismiss() {}
  virtual void didDismiss() {}

  // The backdrop's report: closes the panel when the point lies outside it.
  void touchBeganAt(plat::Point point) override;

 protected:
  FloatingViewController();

  void viewDidLoad() override;

 private:
  std::shared_ptr<TouchView> touchView_ = plat::ui::View::make<TouchView>();
};
