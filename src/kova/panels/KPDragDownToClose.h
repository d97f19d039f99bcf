#pragma once

// The drag that closes a bottom panel or sheet: a pan down whose progress is
// the downward translation over the view's height, clamped to 0...1 in
// single precision. The owner follows each change; lifting the finger closes
// when the last change went strictly past the threshold, otherwise (and when
// the system cancels the drag) the owner springs back. What following,
// closing and springing back do is the owner's. Main thread.

#include <functional>

namespace plat::ui {
class GestureRecognizer;
class View;
}  // namespace plat::ui

class KPDragDownToClose {
 public:
  struct Steps {
    std::function<void()> began;
    std::function<void(float progress)> changed;
    std::function<void()> close;
    std::function<void()> springBack;
  };

  explicit KPDragDownToClose(float threshold) : threshold_(threshold) {}

  // One step of the pan `recognizer`, measured in `view`.
  void follow(plat::ui::GestureRecognizer& recognizer, plat::ui::View& view, const Steps& steps);
  bool shouldFinish() const { return shouldFinish_; }

 private:
  float threshold_;
  bool shouldFinish_ = false;
};
