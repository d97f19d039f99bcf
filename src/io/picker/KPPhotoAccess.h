#pragma once

// The photo library's permission before a picker opens: granted (full or
// limited access, since the user picks from the photos shared) opens it at
// once; not yet asked asks the library and watches for the answer every
// 0.1 s on the main run loop's clock, then opens it or refuses; refused or
// restricted shows the "Permission" alert. The answer may come on any
// thread. Main thread only otherwise.

#include <atomic>
#include <functional>
#include <memory>

namespace plat {
class Timer;
}

class KPPhotoAccess {
 public:
  static constexpr double kWatchInterval = 0.1;

  KPPhotoAccess() = default;
  ~KPPhotoAccess();
  KPPhotoAccess(const KPPhotoAccess&) = delete;
  KPPhotoAccess& operator=(const KPPhotoAccess&) = delete;

  // Runs `granted` once access is granted; an earlier wait is dropped.
  void requestThen(std::function<void()> granted);
  // -1 waiting for the library's answer, 0 refused, 1 granted.
  int answer() const { return answer_->load(); }
  bool isWaiting() const { return timer_ != nullptr; }
  void stop();
  // The alert that says access was refused, on the top-most screen.
  static void showRefusal();

 private:
  void check();

  std::function<void()> granted_;
  std::shared_ptr<plat::Timer> timer_;
  std::shared_ptr<std::atomic<int>> answer_ = std::make_shared<std::atomic<int>>(-1);
};
