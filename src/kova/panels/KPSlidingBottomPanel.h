#pragma once

// The frame of every panel of the second interface's edit sections: an
// opaque dark background, a grab bar at the top edge, an upper-case title, a
// close button and a drag down to close. The panel slides itself out of
// sight (0.2 s, the interface frozen meanwhile) and tells its subclass just
// before a close may begin (panelWillClose, also at the start of every drag)
// and once the slide-out has ended (panelDidClose). Whoever shows the panel
// brings it in and removes it; after closing it keeps its downward
// transform. Main thread only.
//
// Drag to close: progress is the downward translation over the view's
// height, clamped to 0...1 in single precision; the panel follows it, and
// lifting the finger closes the panel when the last change went strictly
// past 0.2, otherwise the panel springs back (0.3 s), as it does for a
// cancelled drag.

#include <memory>
#include <optional>
#include <string>

#include "kova/panels/KPDragDownToClose.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class Button;
class Label;
class PanGestureRecognizer;
class View;
}  // namespace plat::ui

class KPSlidingBottomPanel : public plat::ui::ViewController, public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr double kCloseThreshold = 0.2;
  static constexpr double kSpringBackDuration = 0.3;
  static constexpr double kSlideOutDuration = 0.2;
  // The size the panel's view is made with, before its owner sizes it.
  static constexpr plat::Size kDesignSize{375, 136};

  // Shows the title upper-cased (nothing for none); the view controller's
  // title keeps the text as given.
  void setTitle(std::optional<std::string> title);

  const std::shared_ptr<plat::ui::PanGestureRecognizer>& panGestureRecognizer() const {
    return panGestureRecognizer_;
  }
  const std::shared_ptr<plat::ui::View>& topBar() const { return topBar_; }
  const std::shared_ptr<plat::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<plat::ui::Button>& closeButton() const { return closeButton_; }
  bool shouldFinish() const { return dragToClose_.shouldFinish(); }

  // The close button's action: panelWillClose, then the slide-out.
  virtual void closePanel();
  // The pan recogniser's action.
  virtual void pan(plat::ui::GestureRecognizer& recognizer);
  virtual void slideOutPanel();

 protected:
  KPSlidingBottomPanel();

  void loadView() override;
  void viewDidLoad() override;

  virtual void setupTopBar();
  virtual void setupTitleLabel();
  virtual void setupCloseButton();
  virtual void setupPanGesture();
  // Hooks for the subclasses, which pass them on to their sections.
  virtual void panelWillClose() {}
  virtual void panelDidClose() {}

 private:
  void springBack();

  std::shared_ptr<plat::ui::PanGestureRecognizer> panGestureRecognizer_;
  std::shared_ptr<plat::ui::View> topBar_;
  std::shared_ptr<plat::ui::Label> titleLabel_;
  std::shared_ptr<plat::ui::Button> closeButton_;
  KPDragDownToClose dragToClose_{static_cast<float>(kCloseThreshold)};
};
