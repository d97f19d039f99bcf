#include "platform/ui/KeyCommands.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Control.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/TouchSynthesizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace plat::ui {

namespace {

struct RoleEntry {
  std::weak_ptr<View> button;
  KeyCommandRole role;
};

struct CloseEntry {
  std::weak_ptr<View> overlay;
  std::function<void()> close;
};

std::vector<RoleEntry>& roles() {
  static std::vector<RoleEntry> entries;
  return entries;
}

std::vector<CloseEntry>& closers() {
  static std::vector<CloseEntry> entries;
  return entries;
}

template <typename Entry>
void forgetGone(std::vector<Entry>& entries, std::weak_ptr<View> Entry::*view) {
  std::erase_if(entries, [view](const Entry& entry) { return (entry.*view).expired(); });
}

bool isShownIn(const View& view, const Window& window) {
  if (view.window() != &window) return false;
  for (const View* v = &view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  }
  return true;
}

// Where a tap would press it: its centre, when that lies in the window.
std::optional<Point> centreInWindow(const View& button, const Window& window) {
  if (!isShownIn(button, window)) return std::nullopt;
  const Rect bounds = button.bounds();
  const Point centre = button.convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
  if (!window.bounds().contains(centre)) return std::nullopt;
  return centre;
}

// Enabled and not covered at `centre`.
bool takesTapAt(const View& button, Window& window, Point centre) {
  const auto* control = dynamic_cast<const Control*>(&button);
  if (control && !control->isEnabled()) return false;
  for (auto hit = window.hitTestWithEvent(centre, nullptr); hit; hit = hit->superview()) {
    if (hit.get() == &button) return true;
  }
  return false;
}

// The latest declared button of the role that stands in the window decides:
// a screen shown over another made its buttons later. When that one is
// disabled or covered (a panel or popover over it), the key does nothing,
// so that it never reaches a button of the screen beneath.
bool tapButton(KeyCommandRole role, Window& window, TouchSynthesizer& touches) {
  forgetGone(roles(), &RoleEntry::button);
  for (auto it = roles().rbegin(); it != roles().rend(); ++it) {
    const auto button = it->button.lock();
    if (it->role != role || !button) continue;
    const auto centre = centreInWindow(*button, window);
    if (!centre) continue;
    if (!takesTapAt(*button, window, *centre)) return false;
    touches.touchesUp({touches.touchDown(*centre)});
    return true;
  }
  return false;
}

// The top of what `controller` or a controller inside it presented: a
// screen inside a navigation or split wrapper presents from where it is.
std::shared_ptr<ViewController> presentedFrom(const ViewController& controller) {
  if (const auto presented = controller.presentedViewController()) {
    const auto above = presentedFrom(*presented);
    return above ? above : presented;
  }
  for (const auto& child : controller.childViewControllers()) {
    if (const auto presented = presentedFrom(*child)) return presented;
  }
  return nullptr;
}

// The controller presented on top in the window, if any.
std::shared_ptr<ViewController> presentedTop(const Window& window) {
  const auto root = window.rootViewController();
  return root ? presentedFrom(*root) : nullptr;
}

// A popover or sheet closes as a tap outside it does; a full-screen
// controller is no such thing.
bool closePresented(const std::shared_ptr<ViewController>& top) {
  if (!top) return false;
  const auto presentation = top->presentationController();
  if (!presentation || !presentation->dismissesOnTapOutside()) return false;
  ModalPresenter::containerTapped(*presentation);
  return true;
}

bool closeOverlay(Window& window) {
  forgetGone(closers(), &CloseEntry::overlay);
  for (auto it = closers().rbegin(); it != closers().rend(); ++it) {
    const auto overlay = it->overlay.lock();
    if (!overlay || !isShownIn(*overlay, window)) continue;
    const auto close = it->close;
    close();
    return true;
  }
  return false;
}

// An alert on top takes Escape and Return itself (its cancel and default
// actions), and nothing under it does.
bool escape(Window& window, TouchSynthesizer& touches) {
  const auto top = presentedTop(window);
  if (auto alert = std::dynamic_pointer_cast<AlertController>(top)) return alert->pressKey({Key::Escape});
  return closePresented(top) || closeOverlay(window) || tapButton(KeyCommandRole::Cancel, window, touches);
}

bool enter(Window& window, TouchSynthesizer& touches) {
  if (auto alert = std::dynamic_pointer_cast<AlertController>(presentedTop(window)))
    return alert->pressKey({Key::Return});
  return tapButton(KeyCommandRole::Done, window, touches);
}

bool isPressed(const KeyPress& key, Key wanted, uint32_t modifiers) {
  return key.key == wanted && key.modifiers == modifiers;
}

}  // namespace

void KeyCommands::setRole(const std::shared_ptr<View>& button, KeyCommandRole role) {
  if (!button) {
    logError("KeyCommands : a key command role was declared for no button");
    return;
  }
  std::erase_if(roles(), [&button](const RoleEntry& entry) {
    return entry.button.expired() || entry.button.lock() == button;
  });
  roles().push_back({button, role});
}

void KeyCommands::setCloseAction(const std::shared_ptr<View>& overlay, std::function<void()> close) {
  if (!overlay || !close) {
    logError("KeyCommands : a close action was declared without its overlay or action");
    return;
  }
  std::erase_if(closers(), [&overlay](const CloseEntry& entry) {
    return entry.overlay.expired() || entry.overlay.lock() == overlay;
  });
  closers().push_back({overlay, std::move(close)});
}

bool KeyCommands::perform(const KeyPress& key, Window& window, TouchSynthesizer& touches) {
  constexpr uint32_t control = KeyModifierControl;
  if (isPressed(key, Key::Z, control)) return tapButton(KeyCommandRole::Undo, window, touches);
  if (isPressed(key, Key::Z, control | KeyModifierShift) || isPressed(key, Key::Y, control))
    return tapButton(KeyCommandRole::Redo, window, touches);
  if (key.modifiers != KeyModifierNone) return false;
  if (key.key == Key::Escape) return escape(window, touches);
  if (key.key == Key::Return) return enter(window, touches);
  return false;
}

}  // namespace plat::ui
