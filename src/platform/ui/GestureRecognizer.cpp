/*
 * Base behaviour of a gesture recogniser: it tracks touches, hands them to the subclass hooks by
 * phase and runs the actions when its state changes. Hooks call setState, which asks the
 * coordinator if there is one and otherwise applies the state at once. The coordinator calls back
 * applyState and performActions, and later reset, which makes the recogniser ready for the next
 * gesture.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/GestureCoordinator.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace plat::ui {

std::shared_ptr<View> GestureRecognizer::view() const {
  // Empty while the view is still being constructed.
  return view_ ? view_->weak_from_this().lock() : nullptr;
}

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() {
  for (RunLoop::EntryId id : timers_) RunLoop::main().cancel(id);
}

void GestureRecognizer::addTarget(Action action) {
  if (action) actions_.push_back(std::move(action));
}

// Switching off ends the current attempt: a gesture under way is cancelled, which its actions hear
// about, and an undecided one fails silently.
void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled) return;
  if (state_ == GestureState::Began || state_ == GestureState::Changed) {
    setState(GestureState::Cancelled);
  } else if (state_ == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
  if (other && other.get() != this) mustFail_.push_back(other);
}

// Averages the tracked touches: (10, 20) and (30, 40) give (20, 30). With none left it uses the
// point where the last one lifted, so an action run after the fingers are up still gets a place.
Point GestureRecognizer::locationInView(const View* view) const {
  if (touches_.empty())
    return view ? view->convertPointFromView(lastLocationInWindow_, nullptr) : lastLocationInWindow_;
  Point sum;
  for (const auto& touch : touches_) {
    const Point p = touch->locationInView(view);
    sum.x += p.x;
    sum.y += p.y;
  }
  const double count = static_cast<double>(touches_.size());
  return {sum.x / count, sum.y / count};
}

bool GestureRecognizer::hasTouchesDown() const {
  return !touches_.empty();
}

void GestureRecognizer::receiveTouches(const TouchList& changed, const Event& event) {
  TouchList began, moved, ended, cancelled;
  for (const auto& touch : changed) {
    switch (touch->phase()) {
      case TouchPhase::Began:
        // Added before the hooks run, so touchesBegan already finds the new touch in the tracked
        // set.
        touches_.push_back(touch);
        began.push_back(touch);
        break;
      case TouchPhase::Moved:
        moved.push_back(touch);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
        ended.push_back(touch);
        break;
      case TouchPhase::Cancelled:
        cancelled.push_back(touch);
        break;
    }
  }
  // A settled or waiting recogniser only keeps count of touches until reset.
  if (pending_) return pruneLiftedTouches();
  // The settled test is repeated before each hook because the one before it may have ended or
  // failed the gesture.
  if (!began.empty() && !isSettled()) touchesBegan(began, event);
  if (!moved.empty() && !isSettled()) touchesMoved(moved, event);
  if (!ended.empty() && !isSettled()) touchesEnded(ended, event);
  if (!cancelled.empty() && !isSettled()) touchesCancelled(cancelled, event);
  pruneLiftedTouches();
}

// Lifted touches leave the set after the subclass has seen them.
void GestureRecognizer::pruneLiftedTouches() {
  std::erase_if(touches_, [this](const std::shared_ptr<Touch>& touch) {
    const bool lifted = touch->phase() == TouchPhase::Ended || touch->phase() == TouchPhase::Cancelled;
    // When several lift in one event, the last in tracking order leaves its location.
    if (lifted) lastLocationInWindow_ = touch->locationInWindow();
    return lifted;
  });
}

void GestureRecognizer::touchesBegan(const TouchList&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchList&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchList&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchList&, const Event&) {
  if (state_ == GestureState::Began || state_ == GestureState::Changed) {
    setState(GestureState::Cancelled);
  } else if (state_ == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

// With a coordinator this is only a request: on return the state may be the one asked for, Failed,
// or still Possible with the wish parked. Subclasses should read the state again rather than
// assume it.
void GestureRecognizer::setState(GestureState state) {
  if (coordinator_) {
    coordinator_->requestState(*this, state);
    return;
  }
  applyState(state);
  performActions();
}

void GestureRecognizer::applyState(GestureState state) {
  state_ = state;
}

void GestureRecognizer::performActions() {
  if (state_ == GestureState::Possible || state_ == GestureState::Failed) return;
  // Runs over a copy, since an action may call addTarget and so reallocate the list being walked.
  const auto actions = actions_;
  for (const auto& action : actions) action(*this);
}

// Sets the state directly, so no actions run. didReset comes last and finds the base fields
// already cleared.
void GestureRecognizer::reset() {
  for (RunLoop::EntryId id : timers_) RunLoop::main().cancel(id);
  timers_.clear();
  touches_.clear();
  pending_.reset();
  state_ = GestureState::Possible;
  didReset();
}

// The timer holds the recogniser weakly, so a pending one does not keep it alive. This needs an
// object already owned by a shared pointer; from a constructor the action would not run.
void GestureRecognizer::scheduleAfter(double seconds, std::function<void(GestureRecognizer&)> action) {
  RunLoop& loop = RunLoop::main();
  std::weak_ptr<GestureRecognizer> weakSelf = weak_from_this();
  timers_.push_back(loop.schedule(loop.clock()->now() + seconds, [weakSelf, action = std::move(action)] {
    if (auto self = weakSelf.lock()) {
      action(*self);
      // A timer fires outside event delivery, so settling is asked for here. The coordinator is
      // read after the action, which may have changed it.
      if (self->coordinator_) self->coordinator_->settle();
    }
  }));
}

double GestureRecognizer::now() const {
  return RunLoop::main().clock()->now();
}

}  // namespace plat::ui
