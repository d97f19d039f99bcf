/*
 * Arbitrates between gesture recognisers that may want the same touches. deliver enrols the
 * recognisers of new touches and passes changes on; their handlers come back through requestState,
 * which lets a recognition through, fails it, or parks it as pending until the recognisers it
 * depends on have failed. Each failure or recognition runs resolveWaiting, which may settle
 * further ones in turn. The enrolled list is weak, and loops that call out to recognisers work on
 * a strong snapshot from active, so callbacks may change the list. settle returns finished
 * recognisers to their starting state and drops them.
 */
#include "platform/ui/GestureCoordinator.h"

#include <algorithm>
#include <map>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace plat::ui {

namespace {

// Consent from either side is enough. Each delegate is asked with its own recogniser as the first
// argument, and a missing delegate counts as a refusal.
bool simultaneous(GestureRecognizer& first, GestureRecognizer& second) {
  if (auto delegate = first.delegate();
      delegate &&
      delegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(first, second)) {
    return true;
  }
  auto delegate = second.delegate();
  return delegate &&
         delegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(second, first);
}

// Recognisers compete only for touches they both see; one that holds no
// touches (a tap waiting for its next tap) competes with everything.
bool compete(const GestureRecognizer& winner, const GestureRecognizer& other) {
  if (other.touches().empty() || winner.touches().empty()) return true;
  for (const auto& touch : winner.touches()) {
    for (const auto& weak : touch->gestureRecognizers()) {
      if (weak.lock().get() == &other) return true;
    }
  }
  return false;
}

// Leaving Possible for Began (a continuous gesture) or Ended (a discrete one) is the only change
// that needs a ruling; Began to Changed, for example, does not.
bool isRecognition(GestureState from, GestureState to) {
  return from == GestureState::Possible && (to == GestureState::Began || to == GestureState::Ended);
}

}  // namespace

// Recognisers may outlive the coordinator and hold a plain pointer to it, so that pointer is
// cleared here.
GestureCoordinator::~GestureCoordinator() {
  for (auto& recognizer : active()) recognizer->setCoordinator(nullptr);
}

std::vector<std::weak_ptr<GestureRecognizer>> GestureCoordinator::recognizersForTouch(const Touch& touch) {
  std::vector<std::weak_ptr<GestureRecognizer>> result;
  for (auto view = touch.view(); view; view = view->superview()) {
    for (const auto& recognizer : view->gestureRecognizers()) {
      if (!recognizer->isEnabled()) continue;
      auto delegate = recognizer->delegate();
      if (delegate && !delegate->gestureRecognizerShouldReceiveTouch(*recognizer, touch)) continue;
      result.push_back(recognizer);
    }
  }
  return result;
}

std::vector<std::shared_ptr<GestureRecognizer>> GestureCoordinator::active() const {
  std::vector<std::shared_ptr<GestureRecognizer>> result;
  for (const auto& weak : active_) {
    if (auto recognizer = weak.lock()) result.push_back(recognizer);
  }
  return result;
}

// Enrolling twice has no effect, so a second finger on the same view does not add its recognisers
// again.
void GestureCoordinator::enroll(const std::shared_ptr<GestureRecognizer>& recognizer) {
  for (const auto& weak : active_) {
    if (weak.lock() == recognizer) return;
  }
  active_.push_back(recognizer);
  recognizer->setCoordinator(this);
}

void GestureCoordinator::deliver(const Event& event) {
  // Kept only while delivering, so that cancelViewTouches can use this event's timestamp.
  currentEvent_ = &event;
  for (const auto& touch : event.allTouches()) {
    if (touch->phase() != TouchPhase::Began) continue;
    for (const auto& weak : touch->gestureRecognizers()) {
      if (auto recognizer = weak.lock()) enroll(recognizer);
    }
  }
  // The snapshot keeps each recogniser alive through the loop even if an action releases it.
  for (auto& recognizer : active()) {
    TouchList changed;
    for (const auto& touch : event.allTouches()) {
      if (touch->phase() == TouchPhase::Stationary) continue;
      const auto& watchers = touch->gestureRecognizers();
      const bool watches = std::any_of(watchers.begin(), watchers.end(),
                                       [&](const auto& weak) { return weak.lock() == recognizer; });
      if (watches) changed.push_back(touch);
    }
    if (!changed.empty()) recognizer->receiveTouches(changed, event);
  }
  currentEvent_ = nullptr;
}

void GestureCoordinator::requestState(GestureRecognizer& recognizer, GestureState state) {
  // Repeating a state does nothing, except Changed, which must run the actions for every movement.
  if (recognizer.state() == state && state != GestureState::Changed) return;
  if (isRecognition(recognizer.state(), state)) {
    if (mayRecognize(recognizer, state)) recognize(recognizer, state);
    return;
  }
  recognizer.setPendingState(std::nullopt);
  recognizer.applyState(state);
  recognizer.performActions();
  // A recogniser that was waiting for this one to fail may now go ahead.
  if (state == GestureState::Failed || state == GestureState::Cancelled) resolveWaiting();
}

bool GestureCoordinator::isActive(const GestureRecognizer& recognizer) const {
  return std::any_of(active_.begin(), active_.end(),
                     [&](const auto& weak) { return weak.lock().get() == &recognizer; });
}

// Checks failure requirements first, then the delegate, then gestures already under way. A refusal
// fails the recogniser, except when a requirement is still undecided: then the wanted state is
// parked. For example, a single tap that requires a double tap to fail asks for Ended, is parked,
// and is decided again once the double tap fails.
bool GestureCoordinator::mayRecognize(GestureRecognizer& recognizer, GestureState state) {
  for (const auto& weak : recognizer.failureRequirements()) {
    auto required = weak.lock();
    if (!required) continue;
    if (required->isRecognized()) {
      fail(recognizer);
      return false;
    }
    // A requirement that is not enrolled tracks no touches here and could stay Possible
    // indefinitely, so it does not hold anything up.
    if (required->state() == GestureState::Possible && isActive(*required)) {
      recognizer.setPendingState(state);
      return false;
    }
  }
  if (auto delegate = recognizer.delegate();
      delegate && !delegate->gestureRecognizerShouldBegin(recognizer)) {
    fail(recognizer);
    return false;
  }
  for (auto& other : active()) {
    const bool ongoing = other->state() == GestureState::Began || other->state() == GestureState::Changed;
    if (other.get() != &recognizer && ongoing && compete(recognizer, *other) &&
        !simultaneous(recognizer, *other)) {
      fail(recognizer);
      return false;
    }
  }
  return true;
}

void GestureCoordinator::fail(GestureRecognizer& recognizer) {
  recognizer.setPendingState(std::nullopt);
  recognizer.applyState(GestureState::Failed);
  resolveWaiting();
}

// The order matters: rivals fail and views lose their touches before the actions run, so an action
// sees the contest already decided. Waiting recognisers are looked at last, once those failures
// are in place.
void GestureCoordinator::recognize(GestureRecognizer& recognizer, GestureState state) {
  recognizer.setPendingState(std::nullopt);
  recognizer.applyState(state);
  preventOthers(recognizer);
  if (recognizer.cancelsTouchesInView()) cancelViewTouches(recognizer);
  recognizer.performActions();
  resolveWaiting();
}

// Only undecided rivals are failed. The state is applied directly rather than through fail, which
// would start resolving waiting recognisers halfway through the loop.
void GestureCoordinator::preventOthers(GestureRecognizer& winner) {
  for (auto& other : active()) {
    if (other.get() == &winner || other->state() != GestureState::Possible) continue;
    if (!compete(winner, *other) || simultaneous(winner, *other)) continue;
    other->setPendingState(std::nullopt);
    other->applyState(GestureState::Failed);
  }
}

void GestureCoordinator::cancelViewTouches(GestureRecognizer& recognizer) {
  // Grouping by view gives each view a single call with all its newly cancelled touches; the
  // shared keys also keep the views alive during those calls.
  std::map<std::shared_ptr<View>, TouchList> byView;
  for (const auto& touch : recognizer.touches()) {
    if (touch->isCancelledForView()) continue;
    touch->setCancelledForView();
    if (auto view = touch->view()) byView[view].push_back(touch);
  }
  for (auto& [view, touches] : byView) {
    // Recognition can come from a timer, outside any delivery; the first touch's own time is used
    // then.
    const double timestamp = currentEvent_ ? currentEvent_->timestamp() : touches.front()->timestamp();
    view->touchesCancelledWithEvent(touches, Event(timestamp, touches));
  }
}

// Calls itself indirectly through fail and recognize. That ends because both clear the pending
// state first, and each pass reads the state afresh, so one decided in a nested call is skipped.
void GestureCoordinator::resolveWaiting() {
  for (auto& waiting : active()) {
    const auto pending = waiting->pendingState();
    if (!pending || waiting->state() != GestureState::Possible) continue;
    bool stillWaiting = false;
    bool blocked = false;
    for (const auto& weak : waiting->failureRequirements()) {
      auto required = weak.lock();
      if (!required) continue;
      // One recognised requirement is enough to block, whatever the others are doing.
      blocked = blocked || required->isRecognized();
      stillWaiting = stillWaiting || (required->state() == GestureState::Possible && isActive(*required));
    }
    if (blocked) {
      fail(*waiting);
    } else if (!stillWaiting && mayRecognize(*waiting, *pending)) {
      recognize(*waiting, *pending);
    }
  }
}

void GestureCoordinator::settle() {
  for (auto& recognizer : active()) {
    // A finished recogniser stays enrolled while a finger is down, so the rest of that touch
    // cannot start it afresh.
    if (!recognizer->isSettled() || recognizer->hasTouchesDown()) continue;
    recognizer->reset();
    recognizer->setCoordinator(nullptr);
    std::erase_if(active_, [&](const auto& weak) { return weak.lock() == recognizer; });
  }
  std::erase_if(active_, [](const auto& weak) { return weak.expired(); });
}

}  // namespace plat::ui
