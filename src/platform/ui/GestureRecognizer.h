#pragma once

// Turns a view's touches into a gesture. A recogniser starts Possible; a
// discrete one (tap) goes to Ended or Failed, a continuous one (pan, pinch)
// goes Began, Changed..., Ended or Cancelled, or Failed before it begins. Its
// actions run on Began, Changed, Ended and Cancelled. After the touches it
// tracks have lifted and it has settled, it is reset to Possible.
//
// The window's GestureCoordinator hands it touches before the views get them
// and rules on each transition: a recogniser waits while one it must see
// fail is still possible, asks its delegate whether it may begin, and stops
// other recognisers unless the delegates allow both at once; recognising
// cancels the touches of its view when cancelsTouchesInView is set.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedOnly.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

namespace plat::ui {

class GestureCoordinator;
class GestureRecognizer;
class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                                   GestureRecognizer&) {
    return false;
  }
};

class GestureRecognizer : public SharedOnly<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  void addTarget(Action action);
  GestureState state() const { return state_; }
  std::shared_ptr<View> view() const;

  bool isEnabled() const { return enabled_; }
  // Disabling a recogniser in the middle of a gesture cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
  // This recogniser recognises only once `other` has failed.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
  const std::vector<std::weak_ptr<GestureRecognizer>>& failureRequirements() const { return mustFail_; }

  // Centroid of the tracked touches (the last one when none is down).
  Point locationInView(const View* view) const;
  size_t numberOfTouches() const { return touches_.size(); }
  // The touches down that this recogniser tracks.
  const TouchList& touches() const { return touches_; }

  // For the coordinator.
  // The view clears the link when it lets the recogniser go or dies.
  void setView(View* view) { view_ = view; }
  void setCoordinator(GestureCoordinator* coordinator) { coordinator_ = coordinator; }
  void receiveTouches(const TouchList& touches, const Event& event);
  // Sets the state without a ruling (the coordinator's own decisions).
  void applyState(GestureState state);
  void performActions();
  void reset();
  bool hasTouchesDown() const;
  bool isRecognized() const {
    return state_ == GestureState::Began || state_ == GestureState::Changed || state_ == GestureState::Ended;
  }
  bool isSettled() const {
    return state_ == GestureState::Ended || state_ == GestureState::Cancelled ||
           state_ == GestureState::Failed;
  }
  // A transition waiting for failure requirements.
  std::optional<GestureState> pendingState() const { return pending_; }
  void setPendingState(std::optional<GestureState> state) { pending_ = state; }

 protected:
  explicit GestureRecognizer(Action action = {});

  virtual void touchesBegan(const TouchList& touches, const Event& event);
  virtual void touchesMoved(const TouchList& touches, const Event& event);
  virtual void touchesEnded(const TouchList& touches, const Event& event);
  virtual void touchesCancelled(const TouchList& touches, const Event& event);
  virtual void didReset() {}

  // Asks the coordinator for the transition (applied at once without one).
  void setState(GestureState state);
  // Runs `action` after `seconds` on the main loop unless reset first.
  void scheduleAfter(double seconds, std::function<void(GestureRecognizer&)> action);
  double now() const;

 private:
  void pruneLiftedTouches();

  std::vector<Action> actions_;
  GestureState state_ = GestureState::Possible;
  std::optional<GestureState> pending_;
  View* view_ = nullptr;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<std::weak_ptr<GestureRecognizer>> mustFail_;
  GestureCoordinator* coordinator_ = nullptr;
  TouchList touches_;
  Point lastLocationInWindow_;
  std::vector<RunLoop::EntryId> timers_;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
};

}  // namespace plat::ui
