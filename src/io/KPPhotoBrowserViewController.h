#pragma once

// The image picker that starts a new session. Its photo sources are not part
// of the program yet: it shows an empty screen and reports nothing to its
// delegate, and the refresh requests from outside have nothing to refresh.

#include <memory>

#include "io/KPPhotoBrowserDelegate.h"
#include "platform/ui/ViewController.h"

class KPPhotoBrowserViewController : public plat::ui::ViewController {
 protected:
  KPPhotoBrowserViewController() = default;

 public:
  // Makes an active pasteboard source check the pasteboard again.
  static void updatePasteboard();
  // Makes the mask-library source reload its list.
  static void updateMaskLibrary();
  // Whether a picker is on screen (cleared by markHidden).
  static bool isShown();

  std::shared_ptr<KPPhotoBrowserDelegate> browserDelegate() const { return browserDelegate_.lock(); }
  void setBrowserDelegate(const std::shared_ptr<KPPhotoBrowserDelegate>& delegate) {
    browserDelegate_ = delegate;
  }
  // Preheat mode: the picker is warmed up off screen and should not start
  // loading its sources.
  bool modePreheat() const { return modePreheat_; }
  void setModePreheat(bool preheat) { modePreheat_ = preheat; }
  void markHidden();

 protected:
  void loadView() override;
  void viewDidAppear(bool animated) override;

 private:
  std::weak_ptr<KPPhotoBrowserDelegate> browserDelegate_;
  bool modePreheat_ = false;
};
