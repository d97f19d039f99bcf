#pragma once

// Shows a context menu for a long press on a view: the delegate gives the
// configuration for the pressed point (none: the press is left to other
// recognisers), and the menu appears beside the point in the window, its
// title on top and destructive actions in red. A preview the delegate gives
// is shown above the dimmed window with the menu under it. Choosing an
// action closes the menu and runs it; a tap outside closes it. Main thread
// only.

#include <memory>

#include "platform/foundation/SharedOnly.h"
#include "platform/graphics/Geometry.h"

namespace plat::ui {

class ContextMenuConfiguration;
class ContextMenuInteraction;
class LongPressGestureRecognizer;
class Menu;
class TargetedPreview;
class View;
class Window;

class ContextMenuInteractionDelegate {
 public:
  virtual ~ContextMenuInteractionDelegate() = default;
  virtual std::shared_ptr<ContextMenuConfiguration> contextMenuInteractionConfigurationForMenuAtLocation(
      ContextMenuInteraction&, Point location) = 0;
  // None: the menu is shown without a preview.
  virtual std::shared_ptr<TargetedPreview> contextMenuInteractionPreviewForHighlightingMenuWithConfiguration(
      ContextMenuInteraction&, ContextMenuConfiguration&) {
    return nullptr;
  }
  virtual void contextMenuInteractionWillEndForConfiguration(ContextMenuInteraction&,
                                                             ContextMenuConfiguration&) {}
};

class ContextMenuInteraction : public SharedOnly<ContextMenuInteraction> {
 public:
  static constexpr double kRowHeight = 44;
  static constexpr double kWidth = 250;

  ~ContextMenuInteraction();
  ContextMenuInteraction(const ContextMenuInteraction&) = delete;
  ContextMenuInteraction& operator=(const ContextMenuInteraction&) = delete;

  // Installs the long press on the view (held weakly).
  void attachToView(const std::shared_ptr<View>& view);
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<ContextMenuInteractionDelegate> delegate() const { return delegate_.lock(); }

  // Shows the menu of `configuration` at a point of the view.
  bool presentMenuAtLocation(const std::shared_ptr<ContextMenuConfiguration>& configuration, Point location);
  bool isMenuVisible() const { return menuView_ != nullptr; }
  // The pressed point of the menu being shown, in `view` (nullptr: the window).
  Point locationInView(const View* view) const;
  const std::shared_ptr<View>& previewView() const { return previewView_; }
  void dismissMenu();

 protected:
  explicit ContextMenuInteraction(const std::shared_ptr<ContextMenuInteractionDelegate>& delegate);

 private:
  class PressGate;
  std::shared_ptr<View> makeMenuView(const Menu& menu);
  void showPreview(Window& window);
  Rect menuFrameInWindow(Rect bounds, Point at, Size size) const;

  std::weak_ptr<ContextMenuInteractionDelegate> delegate_;
  std::weak_ptr<View> view_;
  std::shared_ptr<LongPressGestureRecognizer> press_;
  std::shared_ptr<PressGate> gate_;
  std::shared_ptr<ContextMenuConfiguration> pending_;
  std::shared_ptr<ContextMenuConfiguration> shown_;
  std::shared_ptr<Menu> shownMenu_;
  std::shared_ptr<View> menuView_;
  std::shared_ptr<View> backdrop_;
  std::shared_ptr<View> previewView_;
  Point locationInWindow_;
};

}  // namespace plat::ui
