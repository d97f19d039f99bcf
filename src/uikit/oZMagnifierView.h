#pragma once

// The base of the snapshot loupes: a view that shows, away from the finger,
// a snapshot of the top-most screen at its own scale, centred on the touch.
// Users add it to the top-most controller's view, set the touch point, show
// it, then on each move set the touch point and update the snapshot, and
// hide it at the end. It takes no touches. Main thread only.

#include <memory>

#include "platform/ui/View.h"

class oZMagnifierView : public plat::ui::View {
 public:
  std::shared_ptr<plat::ui::View> viewToMagnify() const { return viewToMagnify_.lock(); }
  void setViewToMagnify(std::weak_ptr<plat::ui::View> view) { viewToMagnify_ = std::move(view); }
  plat::Point touchPoint() const { return touchPoint_; }
  // Places the loupe for a finger at this point of the top-most screen.
  virtual void setTouchPoint(plat::Point point) = 0;
  bool showingBelow() const { return showingBelow_; }
  int liftBy() const { return liftBy_; }
  float glassSize() const { return glassSize_; }
  std::shared_ptr<plat::ui::View> snapshotView() const { return snapshotView_; }

  // A new snapshot of the top-most screen.
  void updateScreen();
  void showAnimated();
  void hideAnimated();

 protected:
  explicit oZMagnifierView(float glassSize);
  // Puts a new snapshot among the loupe's subviews.
  virtual void insertSnapshot(const std::shared_ptr<plat::ui::View>& snapshot) = 0;

  plat::Point touchPoint_;
  bool showingBelow_ = false;
  int liftBy_ = 0;
  float glassSize_;
  std::shared_ptr<plat::ui::View> snapshotView_;

 private:
  std::weak_ptr<plat::ui::View> viewToMagnify_;
};
