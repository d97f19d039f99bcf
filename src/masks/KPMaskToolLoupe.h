#pragma once

// The snapshot loupe of the outline and stroke tools (lasso, polygon, magic
// lasso, hair): shown over the top-most screen after a finger rests for
// 0.6 s, or at once on request; round for magnifier type 1, square for any
// other non-zero type, absent for 0. Main thread only; the view is removed
// when the helper goes.

#include <memory>

#include "platform/graphics/Geometry.h"

class oZMagnifierView;

namespace plat {
class Timer;
}
namespace plat::ui {
class Touch;
}

class KPMaskToolLoupe {
 public:
  static constexpr double kDelay = 0.6;
  static constexpr int kSize = 130;

  KPMaskToolLoupe() = default;
  ~KPMaskToolLoupe();
  KPMaskToolLoupe(const KPMaskToolLoupe&) = delete;
  KPMaskToolLoupe& operator=(const KPMaskToolLoupe&) = delete;

  // Shows the loupe at the touch after kDelay unless cancelled first.
  void scheduleAtTouch(const std::shared_ptr<plat::ui::Touch>& touch);
  void cancelTimer();
  bool timerPending() const { return timer_ != nullptr; }
  // Shows it at the touch when the setting asks for one and it is hidden.
  void showAtTouch(const std::shared_ptr<plat::ui::Touch>& touch);
  // Moves a shown loupe to the touch and refreshes its snapshot.
  void follow(const std::shared_ptr<plat::ui::Touch>& touch);
  void hideAnimated();
  bool hidden() const { return hidden_; }
  const std::shared_ptr<oZMagnifierView>& view() const { return loupe_; }

 private:
  void moveTo(const std::shared_ptr<plat::ui::Touch>& touch);

  std::shared_ptr<oZMagnifierView> loupe_;
  std::shared_ptr<plat::Timer> timer_;
  bool hidden_ = true;
};
