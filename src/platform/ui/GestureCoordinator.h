#pragma once

// Runs a window's gesture recognisers: hands each the touches it tracks,
// rules on every transition (failure requirements, the delegate's consent,
// exclusivity unless simultaneous recognition is allowed), cancels view
// touches for recognisers that do so, and resets recognisers once settled.

#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {

class GestureCoordinator {
 public:
  GestureCoordinator() = default;
  ~GestureCoordinator();
  GestureCoordinator(const GestureCoordinator&) = delete;
  GestureCoordinator& operator=(const GestureCoordinator&) = delete;

  // The recognisers of the view and its ancestors, nearest first, that are
  // enabled and whose delegates accept the touch.
  static std::vector<std::weak_ptr<GestureRecognizer>> recognizersForTouch(const Touch& touch);

  // Hands the event's changed touches to the recognisers that track them.
  void deliver(const Event& event);
  void requestState(GestureRecognizer& recognizer, GestureState state);
  // Resets settled recognisers whose touches have lifted.
  void settle();

 private:
  void enroll(const std::shared_ptr<GestureRecognizer>& recognizer);
  bool mayRecognize(GestureRecognizer& recognizer, GestureState state);
  bool isActive(const GestureRecognizer& recognizer) const;
  void fail(GestureRecognizer& recognizer);
  void recognize(GestureRecognizer& recognizer, GestureState state);
  void preventOthers(GestureRecognizer& winner);
  void cancelViewTouches(GestureRecognizer& recognizer);
  void resolveWaiting();
  std::vector<std::shared_ptr<GestureRecognizer>> active() const;

  std::vector<std::weak_ptr<GestureRecognizer>> active_;
  const Event* currentEvent_ = nullptr;
};

}  // namespace plat::ui
