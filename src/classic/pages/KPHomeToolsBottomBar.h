#pragma once

// The base of every Home tool's bottom bar (crop canvas, canvas size, cast
// shadow, light wrap), shared by both interfaces. While a tool is open the
// host shows this bar's view and its toolbar in place of the editor's own
// bars and lays its tool view over the canvas; the tool closes only through
// its delegate's homeToolBottomBarClosed, whether cancelled, accepted or
// slid away.
//
// In the Kova interface the bar carries its own cancel and accept buttons
// and a slide-down grip (a mostly vertical one-finger pull beyond a fifth of
// its height cancels); in the classic interface neither exists and the
// background is clear.
//
// Tools are made by class name from a registry their subsystems fill; a
// name nobody registered makes nothing. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classic/pages/KPHomeToolToolbarDelegate.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class Button;
class PanGestureRecognizer;
}  // namespace plat::ui
class KPHomeToolBottomBarDelegate;
class KPHomeToolToolbar;
class KPHomeToolView;
class KPMainViewController;
class KPSlideDownBar;

class KPHomeToolsBottomBar : public plat::ui::ViewController, public KPHomeToolToolbarDelegate {
 public:
  static constexpr double kKovaBackgroundWhite = 0.12;

  using Factory = std::function<std::shared_ptr<KPHomeToolsBottomBar>()>;
  // The tool a class name stands for; an empty factory removes it.
  static void registerTool(const std::string& className, Factory factory);
  // Null when no tool of that name is registered.
  static std::shared_ptr<KPHomeToolsBottomBar> makeTool(const std::string& className);
  // Forgets every registered tool (tests).
  static void resetRegistry();

  ~KPHomeToolsBottomBar() override;

  // Clears the editor's top bar for the tool and remembers the editor.
  virtual void setupButtons(const std::shared_ptr<KPMainViewController>& viewController);
  virtual void settingsMightSlideDown() {}
  virtual std::shared_ptr<KPHomeToolToolbar> toolbar();
  virtual std::shared_ptr<KPHomeToolView> toolView();
  // NO when the tool takes one-finger gestures on the canvas.
  virtual bool allowZoom() { return true; }
  virtual bool disableSelectLayer() { return false; }
  virtual bool allowViewLayer() { return false; }
  virtual bool needsDraw() { return false; }
  virtual void cleanup() {}
  virtual void maskViewRemoved() {}

  void homeToolToolbarClose() override;
  void homeToolToolbarAccept() override;
  std::optional<std::string> homeToolToolbarGetTutorialURL() override { return std::nullopt; }

  std::shared_ptr<KPHomeToolBottomBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPHomeToolBottomBarDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<KPMainViewController> viewController() const { return viewController_.lock(); }
  // The Kova parts (buttons, grip, slide); null in the classic interface.
  const std::shared_ptr<KPSlideDownBar>& slideBar() const { return slideBar_; }

 protected:
  KPHomeToolsBottomBar() = default;
  void viewDidLoad() override;
  void notifyClosed();

 private:
  void installCancelAndApplyButtons();
  void installSlideStuff();

  std::weak_ptr<KPHomeToolBottomBarDelegate> delegate_;
  std::weak_ptr<KPMainViewController> viewController_;
  std::shared_ptr<KPHomeToolToolbar> toolbar_;
  std::shared_ptr<KPHomeToolView> toolView_;
  std::shared_ptr<KPSlideDownBar> slideBar_;
};
