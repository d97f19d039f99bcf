#pragma once

// The desktop's key commands, the desktop form of a tablet's keyboard
// commands: each names a key with its modifiers and sends the action of a
// button the screen shows, as a tap at the button's centre does. A button
// that is hidden, disabled, off the window or covered there is not sent.
//
//   Control+Z                     the undo button
//   Control+Shift+Z, Control+Y    the redo button
//   Escape                        closes the top alert (its cancel action),
//                                 popover or sheet (as a tap outside it),
//                                 else the top overlay that declared how it
//                                 closes, else the cancel button
//   Return                        the top alert's default button, else the
//                                 done button
//
// Screens say which of their buttons play which role where they make them;
// a key never reaches anything the screen does not already offer. Of the
// buttons of a role that stand in the window the latest declared decides:
// when it is disabled or covered (a panel or popover over it), the key does
// nothing rather than reach a screen beneath.
// Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/Event.h"

namespace plat::ui {

class TouchSynthesizer;
class View;
class Window;

enum class KeyCommandRole { Undo, Redo, Cancel, Done };

class KeyCommands {
 public:
  // `button` plays `role` for as long as it lives, or until given another.
  static void setRole(const std::shared_ptr<View>& button, KeyCommandRole role);
  // Escape closes `overlay` (a menu or panel that a tap outside it closes)
  // by calling `close`, for as long as it is shown; a later declaration for
  // the same overlay replaces this one.
  static void setCloseAction(const std::shared_ptr<View>& overlay, std::function<void()> close);
  // The same, calling `close` on `owner` while it lives.
  template <class Owner>
  static void setCloseAction(const std::shared_ptr<View>& overlay, const std::weak_ptr<Owner>& owner,
                             void (Owner::*close)()) {
    setCloseAction(overlay, [owner, close] {
      if (const auto alive = owner.lock()) (alive.get()->*close)();
    });
  }

  // Performs the command of `key`, tapping through `touches`; false when
  // the key has no command or the screen shows nothing it could send.
  static bool perform(const KeyPress& key, Window& window, TouchSynthesizer& touches);
};

}  // namespace plat::ui
