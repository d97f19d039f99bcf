/*
 * Moves focus between responders and derives the keyboard's visibility from it. makeFirstResponder
 * and responderDestroyed both end in setVisible, which posts the notifications around the state
 * change and calls the hook, while keys and text go straight to the focused responder. That
 * responder is held as a plain pointer, so its destruction has to be reported before any more
 * input arrives.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Window.h"

namespace plat::ui {

namespace {

Value rectValue(const Rect& rect) {
  return Value::array({rect.x(), rect.y(), rect.width(), rect.height()});
}

}  // namespace

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

Rect Keyboard::shownFrame() const {
  const auto window = Application::shared().keyWindow();
  if (!window) return {};
  const Rect screen = window->screen().bounds();
  const double height = screen.height() * kHeightFraction;
  return {0, screen.height() - height, screen.width(), height};
}

Rect Keyboard::frame() const {
  return visible_ ? shownFrame() : Rect{};
}

bool Keyboard::makeFirstResponder(Responder* responder) {
  // Asking again for the current responder succeeds without callbacks; clearing a focus that is
  // already empty returns false.
  if (responder == firstResponder_) return responder != nullptr;
  if (responder && !responder->canBecomeFirstResponder()) return false;
  if (Responder* previous = firstResponder_) {
    if (!previous->canResignFirstResponder()) return false;
    // Cleared before the callback, so code run from there finds no first responder.
    firstResponder_ = nullptr;
    previous->didResignFirstResponder();
  }
  firstResponder_ = responder;
  if (responder) responder->didBecomeFirstResponder();
  // The callback may have moved the focus, so visibility follows the member and not the argument.
  // Going from one field to another leaves it true and posts nothing.
  setVisible(firstResponder_ != nullptr);
  return responder == nullptr || firstResponder_ == responder;
}

void Keyboard::responderDestroyed(Responder* responder) {
  if (responder != firstResponder_) return;
  firstResponder_ = nullptr;
  setVisible(false);
}

void Keyboard::setVisible(bool visible) {
  if (visible == visible_) return;
  auto& center = NotificationCenter::defaultCenter();
  // Hiding slides the keyboard down off the screen.
  Rect end = shownFrame();
  // On a screen 1000 high the shown frame starts at 600 and is 400 high, so the hidden one starts
  // at 1000, just below the edge.
  if (!visible) end.origin.y += end.height();
  const Value info = Value::dictionary({{kKeyboardFrameEndUserInfoKey, rectValue(end)},
                                        {kKeyboardAnimationDurationUserInfoKey, kAnimationDuration}});
  center.post(visible ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, this, info);
  // Observers of the "will" notification still read the old state; the hook and the "did"
  // observers read the new one.
  visible_ = visible;
  if (textInputHook_) textInputHook_(visible);
  center.post(visible ? kKeyboardDidShowNotification : kKeyboardDidHideNotification, this, info);
}

bool Keyboard::sendKey(const KeyPress& key) {
  return firstResponder_ && firstResponder_->pressKey(key);
}

bool Keyboard::sendText(const std::string& text) {
  if (!firstResponder_ || text.empty()) return false;
  firstResponder_->insertText(text);
  return true;
}

void Keyboard::reset() {
  firstResponder_ = nullptr;
  visible_ = false;
  textInputHook_ = {};
}

}  // namespace plat::ui
