#pragma once

// Takes a touch marker away when it goes: attached to the touch, it goes
// when the platform lets go of the touch, and the marker bursts (grows to
// 2.5 times its size and fades over 0.28 s) and leaves its superview.
// Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/View.h"

class KPTouchWatcher {
 public:
  static constexpr double kBurstDuration = 0.28;
  static constexpr double kBurstScale = 2.5;

  KPTouchWatcher() = default;
  ~KPTouchWatcher();
  KPTouchWatcher(const KPTouchWatcher&) = delete;
  KPTouchWatcher& operator=(const KPTouchWatcher&) = delete;

  // The burst; `completion` runs once the view has left its superview.
  static void removeView(const std::shared_ptr<plat::ui::View>& view, std::function<void()> completion = {});

  std::shared_ptr<plat::ui::View> touchView() const { return touchView_; }
  void setTouchView(std::shared_ptr<plat::ui::View> view) { touchView_ = std::move(view); }

 private:
  std::shared_ptr<plat::ui::View> touchView_;
};
