#pragma once

// The open-in menu of one file, in the desktop's form: a small popover (full
// screen on phones) naming the file, with one choice, opening it with the
// desktop's default application (DesktopServices). Choosing hands the file
// over and closes the menu; a tap beside the popover closes it too. Either
// way the delegate hears once, after the menu has left the screen, that it
// is gone. The controller is not a screen itself: whoever shows the menu
// keeps it alive while the menu is up. Main thread only.

#include <filesystem>
#include <memory>

#include "platform/foundation/SharedOnly.h"
#include "platform/graphics/Geometry.h"

namespace plat::ui {

class DocumentInteractionController;
class View;
class ViewController;

class DocumentInteractionControllerDelegate {
 public:
  virtual ~DocumentInteractionControllerDelegate() = default;
  virtual void documentInteractionControllerDidDismissOpenInMenu(DocumentInteractionController&) {}
};

class DocumentInteractionController : public SharedOnly<DocumentInteractionController> {
 public:
  static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(
      const std::filesystem::path& url);

  const std::filesystem::path& URL() const { return url_; }
  std::shared_ptr<DocumentInteractionControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DocumentInteractionControllerDelegate>& delegate) {
    delegate_ = delegate;
  }

  // Shows the menu next to `rect` (in `view`'s coordinates), presented by the
  // top-most controller. False, and nothing shown, when the file is missing,
  // there is no controller to present from or the menu is already up.
  bool presentOpenInMenuFromRectInViewAnimated(Rect rect, const std::shared_ptr<View>& view, bool animated);
  // The menu while it is up.
  std::shared_ptr<ViewController> openInMenu() const { return menu_; }
  // As the menu's one choice: hands the file to the default application and
  // closes the menu.
  void openWithDefaultApplication();
  void dismissMenuAnimated(bool animated);

 protected:
  explicit DocumentInteractionController(std::filesystem::path url) : url_(std::move(url)) {}

 private:
  class Menu;
  void menuDidDisappear();

  std::filesystem::path url_;
  std::weak_ptr<DocumentInteractionControllerDelegate> delegate_;
  std::shared_ptr<ViewController> menu_;
};

}  // namespace plat::ui
