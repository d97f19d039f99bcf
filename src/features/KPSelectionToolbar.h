/*
 * Declares a controller that leaves its buttons and label to the view tree and refers to them, as
 * to its delegate, only weakly. The accessors therefore return null before loadView has run, and
 * callers have to check the result.
 */
#pragma once

// The classic interface's top bar while the selection brush is shown:
// title, accept, cancel and the layer toggle.

#include <memory>

#include "core/oZAutorotateHandler.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class Button;
class Label;
}  // namespace plat::ui

class KPSelectionToolbarDelegate;

class KPSelectionToolbar : public plat::ui::ViewController, public oZAutorotateHandler {
 public:
  static constexpr double kHeight = 44;

  void accept();
  void cancel();
  void toggleViewLayer();
  void refreshToggleButtonAnimated(bool animated);
  // Rotation callbacks animate; viewDidLoad calls the two-argument form itself to set the first
  // orientation without animation.
  void changeOrientationTo(int64_t orientation) override { changeOrientationToAnimated(orientation, true); }
  void changeOrientationToAnimated(int64_t orientation, bool animated);

  std::shared_ptr<KPSelectionToolbarDelegate> delegate() const { return delegate_.lock(); }
  // Takes no ownership: the caller must keep the delegate alive, or taps on accept and cancel do
  // nothing.
  void setDelegate(const std::shared_ptr<KPSelectionToolbarDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<plat::ui::Button> acceptButton() const { return acceptButton_.lock(); }
  std::shared_ptr<plat::ui::Button> cancelButton() const { return cancelButton_.lock(); }
  std::shared_ptr<plat::ui::Button> viewLayerButton() const { return viewLayerButton_.lock(); }
  std::shared_ptr<plat::ui::Label> toolbarNameLabel() const { return toolbarNameLabel_.lock(); }

 protected:
  // Protected to prevent plain construction: loadView calls shared_from_this, which needs a
  // shared_ptr that already owns the controller.
  KPSelectionToolbar() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::weak_ptr<KPSelectionToolbarDelegate> delegate_;
  std::weak_ptr<plat::ui::Button> acceptButton_;
  std::weak_ptr<plat::ui::Button> cancelButton_;
  std::weak_ptr<plat::ui::Button> viewLayerButton_;
  std::weak_ptr<plat::ui::Label> toolbarNameLabel_;
};
