#pragma once

#include <optional>

#include "platform/ui/ViewController.h"

namespace plat::ui {

class PresentationController;

// Every method is optional.
class PresentationControllerDelegate {
 public:
  virtual ~PresentationControllerDelegate() = default;
  // The style to use where the screen is too small for the one asked for
  // (phones); nothing takes the usual full screen, the asked style keeps it.
  virtual std::optional<ModalPresentationStyle> adaptivePresentationStyleForPresentationController(
      PresentationController&) {
    return std::nullopt;
  }
  // Asked before a tap outside dismisses; then told around the dismissal.
  virtual bool presentationControllerShouldDismiss(PresentationController&) { return true; }
  virtual void presentationControllerWillDismiss(PresentationController&) {}
  virtual void presentationControllerDidDismiss(PresentationController&) {}
  // A tap outside was refused (modal in presentation, or by the delegate).
  virtual void presentationControllerDidAttemptToDismiss(PresentationController&) {}
};

}  // namespace plat::ui
