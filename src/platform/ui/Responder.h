#pragma once

// An object in the responder chain: touches a responder does not handle go
// on to the next one (view, its view controller, its superview, ..., the
// window, the application).

#include <memory>
#include <string>
#include <vector>

namespace plat::ui {

class Event;
class Touch;
struct KeyPress;

using TouchList = std::vector<std::shared_ptr<Touch>>;

class Responder {
 public:
  Responder() = default;
  virtual ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // Only valid while the chain is not changed; never stored.
  virtual Responder* nextResponder() const { return nullptr; }

  // By default each passes the touches on to the next responder.
  virtual void touchesBeganWithEvent(const TouchList& touches, const Event& event);
  virtual void touchesMovedWithEvent(const TouchList& touches, const Event& event);
  virtual void touchesEndedWithEvent(const TouchList& touches, const Event& event);
  virtual void touchesCancelledWithEvent(const TouchList& touches, const Event& event);

  // Keyboard focus: the first responder receives keys and typed text. Only
  // responders that can become first responder take it; becoming it resigns
  // the previous one (which may refuse, and then nothing changes).
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const;
  // By default each passes the key on to the next responder; answers
  // whether some responder handled it.
  virtual bool pressKey(const KeyPress& key);
  // Text typed while this is the first responder.
  virtual void insertText(const std::string& text);

 protected:
  // Told after focus arrived or left.
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}

 private:
  friend class Keyboard;
};

}  // namespace plat::ui
