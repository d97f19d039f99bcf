#include "platform/ui/Responder.h"

namespace plat::ui {

void Responder::touchesBeganWithEvent(const TouchList& touches, const Event& event) {
  if (Responder* next = nextResponder()) next->touchesBeganWithEvent(touches, event);
}

void Responder::touchesMovedWithEvent(const TouchList& touches, const Event& event) {
  if (Responder* next = nextResponder()) next->touchesMovedWithEvent(touches, event);
}

void Responder::touchesEndedWithEvent(const TouchList& touches, const Event& event) {
  if (Responder* next = nextResponder()) next->touchesEndedWithEvent(touches, event);
}

void Responder::touchesCancelledWithEvent(const TouchList& touches, const Event& event) {
  if (Responder* next = nextResponder()) next->touchesCancelledWithEvent(touches, event);
}

}  // namespace plat::ui
