/*
 * Shows a popover with a file's name and one button that hands the file to its default
 * application. A successful presentation stores the menu in menu_, which also marks the controller
 * as busy. The button calls back into the controller, which starts the opening and dismisses the
 * menu; the menu's disappearance then clears menu_ and tells the delegate. The controller owns the
 * menu, while the menu refers back only weakly, so neither keeps the other alive in a cycle.
 */
#include "platform/ui/DocumentInteractionController.h"

#include <system_error>

#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

namespace fs = std::filesystem;

namespace {

constexpr double kWidth = 300;
constexpr double kTitleHeight = 40;
constexpr double kRowHeight = 50;

}  // namespace

// The menu on screen: the file's name over its one choice.
class DocumentInteractionController::Menu : public ViewController {
 protected:
  explicit Menu(std::weak_ptr<DocumentInteractionController> owner) : owner_(std::move(owner)) {
    setModalPresentationStyle(ModalPresentationStyle::Popover);
  }

  void loadView() override {
    // The root is 300 x 90 points: a 40-point title above a 50-point row. The same size becomes
    // the preferred content size below.
    auto root = View::make<View>(Rect{0, 0, kWidth, kTitleHeight + kRowHeight});
    root->setBackgroundColor(graphics::Color{0.97, 0.97, 0.97, 1});
    auto title = View::make<Label>(Rect{12, 0, kWidth - 24, kTitleHeight});
    title->setFont(graphics::Font::systemFont(13));
    title->setTextColor(graphics::Color{0.45, 0.45, 0.45, 1});
    if (const auto owner = owner_.lock()) title->setText(owner->URL().filename().string());
    root->addSubview(title);
    auto open = View::make<Button>(ButtonType::System, Rect{0, kTitleHeight, kWidth, kRowHeight});
    open->setTitleForState("Open with Default Application", ControlStateNormal);
    open->setAccessibilityIdentifier("OpenWithDefaultApplication");
    // The handler captures the weak owner; a strong one would close a cycle through the menu and
    // its button.
    open->addTargetActionForControlEvents(
        this,
        [owner = owner_](Control&) {
          if (const auto controller = owner.lock()) controller->openWithDefaultApplication();
        },
        ControlEventTouchUpInside);
    root->addSubview(open);
    setView(root);
    setPreferredContentSize(root->bounds().size);
  }

  void viewDidDisappear(bool) override {
    if (const auto owner = owner_.lock()) owner->menuDidDisappear();
  }

 private:
  std::weak_ptr<DocumentInteractionController> owner_;
};

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    const fs::path& url) {
  return make<DocumentInteractionController>(url);
}

bool DocumentInteractionController::presentOpenInMenuFromRectInViewAnimated(Rect rect,
                                                                            const std::shared_ptr<View>& view,
                                                                            bool animated) {
  std::error_code error;
  // A menu already up, a folder or a missing file all end here. With the error code, a failed
  // lookup counts as false instead of throwing.
  if (menu_ || !fs::is_regular_file(url_, error)) {
    logError("DocumentInteractionController : no menu for {}", url_.string());
    return false;
  }
  const auto presenter = ViewController::topMostController();
  if (!presenter) return false;
  auto menu = ViewController::make<Menu>(weak_from_this());
  if (const auto popover = menu->popoverPresentationController()) {
    popover->setSourceView(view);
    popover->setSourceRect(rect);
  }
  if (!presenter->presentViewControllerAnimatedCompletion(menu, animated)) return false;
  // Stored only once presenting has succeeded, so a refusal leaves the controller free to try
  // again.
  menu_ = std::move(menu);
  return true;
}

void DocumentInteractionController::openWithDefaultApplication() {
  // The answer arrives after this call has returned, so the callback keeps its own copy of the
  // path and needs no living controller.
  DesktopServices::shared().openWithDefaultApplication(url_, [url = url_](bool handedOver) {
    if (!handedOver) logWarning("DocumentInteractionController : no application took {}", url.string());
  });
  dismissMenuAnimated(true);
}

void DocumentInteractionController::dismissMenuAnimated(bool animated) {
  if (menu_) menu_->dismissViewControllerAnimatedCompletion(animated);
}

void DocumentInteractionController::menuDidDisappear() {
  if (!menu_) return;
  // Kept until the delegate has heard, which may drop the last other owner.
  const auto keep = shared_from_this();
  // Cleared before the delegate hears, so a new menu can be presented from its callback. A
  // repeated disappearance stops at the check above and is not reported twice.
  menu_.reset();
  if (const auto delegate = delegate_.lock())
    delegate->documentInteractionControllerDidDismissOpenInMenu(*this);
}

}  // namespace plat::ui
