#pragma once

// An object in the responder chain: touches a responder does not handle go
// on to the next one (view, its view controller, its superview, ..., the
// window, the application).

#include <memory>
#include <vector>

namespace plat::ui {

class Event;
class Touch;

using TouchList = std::vector<std::shared_ptr<Touch>>;

class Responder {
 public:
  Responder() = default;
  virtual ~Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // Only valid while the chain is not changed; never stored.
  virtual Responder* nextResponder() const { return nullptr; }

  // By default each passes the touches on to the next responder.
  virtual void touchesBeganWithEvent(const TouchList& touches, const Event& event);
  virtual void touchesMovedWithEvent(const TouchList& touches, const Event& event);
  virtual void touchesEndedWithEvent(const TouchList& touches, const Event& event);
  virtual void touchesCancelledWithEvent(const TouchList& touches, const Event& event);
};

}  // namespace plat::ui
