/*
 * Turns property changes made inside an animation block into timed presentation values. A block
 * pushes its parameters on a stack, recordChange reads the innermost entry and queues an
 * animation, and a display link steps the queue until nothing is left. What one call starts shares
 * a counted group, whose completion runs when the count reaches zero. All state sits in one static
 * Animator without locks, hence the main-thread rule.
 */
#include "platform/ui/ViewAnimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace plat::ui {

namespace {

// Joins everything one call started. running counts the unfinished animations, plus one hold while
// an animation block executes. finished only ever goes from true to false, so one interrupted
// animation marks the whole group.
struct Group {
  ViewAnimator::Completion completion;
  int running = 0;
  bool finished = true;
};

struct Running {
  std::weak_ptr<View> view;
  const View* identity;
  AnimatableProperty property;
  AnimatableValue from;
  AnimatableValue to;
  // Includes the delay, so it may lie ahead of the current time; until then the from value shows.
  double start;
  double duration;
  AnimationCurve curve;
  std::shared_ptr<Group> group;
};

struct RunningTransition {
  std::weak_ptr<View> view;
  const View* identity;
  graphics::Image before;
  ViewTransition kind;
  double start;
  double duration;
  AnimationCurve curve;
  std::shared_ptr<Group> group;
};

struct BlockFrame {
  double duration;
  AnimationOptions options;
  std::shared_ptr<Group> group;
  bool animates;
};

// An empty value clears the presentation value, so the model value shows again. Otherwise the
// value must hold the type its property's case asks for, such as Point for Center, because
// std::get throws on a mismatch.
void showValue(View& view, AnimatableProperty property, const std::optional<AnimatableValue>& value) {
  auto get = [&]<typename T>(std::type_identity<T>) -> std::optional<T> {
    if (!value) return std::nullopt;
    return std::get<T>(*value);
  };
  switch (property) {
    case AnimatableProperty::Center:
      view.setPresentationCenter(get(std::type_identity<Point>{}));
      break;
    case AnimatableProperty::Bounds:
      view.setPresentationBounds(get(std::type_identity<Rect>{}));
      break;
    case AnimatableProperty::Transform:
      view.setPresentationTransform3D(get(std::type_identity<Transform3D>{}));
      break;
    case AnimatableProperty::Alpha:
      view.setPresentationAlpha(get(std::type_identity<double>{}));
      break;
    case AnimatableProperty::BackgroundColor:
      view.setPresentationBackgroundColor(get(std::type_identity<graphics::Color>{}));
      break;
    case AnimatableProperty::EffectAmount:
      view.setPresentationEffectAmount(get(std::type_identity<double>{}));
      break;
  }
}

class Animator {
 public:
  static Animator& shared() {
    static Animator animator;
    return animator;
  }

  std::vector<BlockFrame> blocks;
  // A depth rather than a flag, so that the end of a nested performWithoutAnimation does not
  // switch animation back on for the outer one.
  int suppressed = 0;

  // Start times come from this clock and step compares them with display-link timestamps, so both
  // have to share one time base.
  double now() const { return RunLoop::main().clock()->now(); }

  void add(Running animation) {
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (it->identity != animation.identity || it->property != animation.property) continue;
      // A property set twice in one block replaces its own animation, which is no interruption:
      // running goes from 2 to 1 and back to 2, and finished stays true.
      if (it->group != animation.group) it->group->finished = false;
      // Taken out of the list before its group is finished, since a completion may itself change
      // running_. The erase invalidates the iterator, so the loop must stop after this match.
      auto replaced = std::move(*it);
      running_.erase(it);
      finishOne(replaced.group);
      break;
    }
    animation.group->running++;
    running_.push_back(std::move(animation));
    ensureLink();
  }

  void addTransition(RunningTransition transition) {
    removeTransitionFor(*transition.identity);
    transition.group->running++;
    // Draws the old look at progress 0 now; otherwise the new look could show until the first
    // display-link frame.
    if (auto view = transition.view.lock()) {
      view->setPresentationTransition(View::TransitionFrame{transition.before, transition.kind, 0});
    }
    transitions_.push_back(std::move(transition));
    ensureLink();
  }

  std::optional<AnimatableValue> currentValue(const View& view, AnimatableProperty property) const {
    for (const auto& animation : running_) {
      if (animation.identity == &view && animation.property == property) return valueAt(animation, now());
    }
    return std::nullopt;
  }

  void removeFor(const View& view) {
    // Completions can change running_, so the entries are collected and erased first and their
    // groups finished afterwards.
    std::vector<Running> removed;
    std::erase_if(running_, [&](Running& animation) {
      if (animation.identity != &view) return false;
      removed.push_back(animation);
      return true;
    });
    for (auto& animation : removed) {
      if (auto target = animation.view.lock()) showValue(*target, animation.property, std::nullopt);
      animation.group->finished = false;
      finishOne(animation.group);
    }
    removeTransitionFor(view);
  }

  void removeTransitionFor(const View& view) {
    std::vector<RunningTransition> removed;
    std::erase_if(transitions_, [&](RunningTransition& transition) {
      if (transition.identity != &view) return false;
      removed.push_back(transition);
      return true;
    });
    for (auto& transition : removed) {
      if (auto target = transition.view.lock()) target->setPresentationTransition(std::nullopt);
      transition.group->finished = false;
      finishOne(transition.group);
    }
  }

  bool has(const View& view) const {
    return std::any_of(running_.begin(), running_.end(),
                       [&](const Running& a) { return a.identity == &view; }) ||
           std::any_of(transitions_.begin(), transitions_.end(),
                       [&](const RunningTransition& t) { return t.identity == &view; });
  }

  void reset() {
    running_.clear();
    transitions_.clear();
    blocks.clear();
    suppressed = 0;
    if (link_) link_->invalidate();
    link_.reset();
  }

  static void completeLater(std::shared_ptr<Group> group) {
    RunLoop::main().perform([group] {
      if (group->completion) group->completion(group->finished);
    });
  }

 private:
  static AnimatableValue valueAt(const Running& animation, double time) {
    // With start 10, duration 2 and EaseInOut, time 10.5 gives the fraction 0.25 and the curve
    // value 0.0625 * 2.5 = 0.15625. A zero duration returns before the division.
    const double elapsed = time - animation.start;
    if (elapsed <= 0) return animation.from;
    if (animation.duration <= 0 || elapsed >= animation.duration) return animation.to;
    return interpolateValues(animation.from, animation.to,
                             ViewAnimator::curveValue(animation.curve, elapsed / animation.duration));
  }

  void finishOne(const std::shared_ptr<Group>& group) {
    if (--group->running == 0 && group->completion) group->completion(group->finished);
  }

  void ensureLink() {
    if (link_ && link_->isValid()) return;
    link_ = DisplayLink::create([this](DisplayLink& link) { step(link.timestamp()); });
    link_->addToMainRunLoop();
  }

  void step(double time) {
    std::vector<Running> done;
    std::vector<std::pair<std::shared_ptr<View>, std::pair<AnimatableProperty, AnimatableValue>>> shown;
    std::erase_if(running_, [&](Running& animation) {
      auto view = animation.view.lock();
      // A view that is gone still counts down its group and leaves finished as it was, so the
      // completion is not held up forever.
      if (!view) {
        done.push_back(animation);
        return true;
      }
      // The tolerance lets a frame that falls short of the end by no more than the clock's
      // resolution be the last one. An entry with a delay and zero duration waits for its start
      // and then ends directly.
      if (time - animation.start >= animation.duration - Clock::kResolution) {
        showValue(*view, animation.property, std::nullopt);
        done.push_back(animation);
        return true;
      }
      showValue(*view, animation.property, valueAt(animation, time));
      return false;
    });
    std::vector<std::shared_ptr<Group>> transitionsDone;
    std::erase_if(transitions_, [&](RunningTransition& transition) {
      auto view = transition.view.lock();
      const double elapsed = time - transition.start;
      if (!view || elapsed >= transition.duration - Clock::kResolution) {
        if (view) view->setPresentationTransition(std::nullopt);
        transitionsDone.push_back(transition.group);
        return true;
      }
      const double progress = elapsed <= 0 ? 0 : curveOf(transition, elapsed);
      view->setPresentationTransition(View::TransitionFrame{transition.before, transition.kind, progress});
      return false;
    });
    // The link goes before the completions run, so an animation that one of them starts gets a new
    // link from ensureLink instead of losing it here.
    if (running_.empty() && transitions_.empty() && link_) {
      link_->invalidate();
      link_.reset();
    }
    // Completions may start new animations, so they run last.
    for (auto& animation : done) finishOne(animation.group);
    for (auto& group : transitionsDone) finishOne(group);
  }

  static double curveOf(const RunningTransition& transition, double elapsed) {
    return ViewAnimator::curveValue(transition.curve, elapsed / transition.duration);
  }

  std::vector<Running> running_;
  std::vector<RunningTransition> transitions_;
  std::shared_ptr<DisplayLink> link_;
};

}  // namespace

void ViewAnimator::animateWithDuration(double duration, const std::function<void()>& animations,
                                       Completion completion) {
  animateWithDurationDelayOptions(duration, {}, animations, std::move(completion));
}

void ViewAnimator::animateWithDurationDelayOptions(double duration, const AnimationOptions& options,
                                                   const std::function<void()>& animations,
                                                   Completion completion) {
  Animator& animator = Animator::shared();
  auto group = std::make_shared<Group>();
  group->completion = std::move(completion);
  // Held while the block runs, so that an animation replaced inside its own
  // block does not complete the group early.
  group->running = 1;
  const double safeDuration = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
  AnimationOptions safeOptions = options;
  if (!std::isfinite(safeOptions.delay) || safeOptions.delay < 0) safeOptions.delay = 0;
  // A zero duration still animates when there is a delay, as the change has to wait. With both
  // zero, changes go unrecorded and show at once.
  animator.blocks.push_back({safeDuration, safeOptions, group, safeDuration > 0 || safeOptions.delay > 0});
  if (animations) animations();
  animator.blocks.pop_back();
  // Drops the hold. After a block that animated two properties running goes from 3 to 2 and the
  // last animation to end calls the completion; after one that animated nothing it goes from 1 to
  // 0.
  if (--group->running == 0) Animator::completeLater(group);
}

void ViewAnimator::transitionWithView(View& view, double duration, ViewTransition kind,
                                      const std::function<void()>& animations, Completion completion,
                                      const AnimationOptions& options) {
  Animator& animator = Animator::shared();
  auto group = std::make_shared<Group>();
  group->completion = std::move(completion);
  const double safeDuration = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
  const double delay = std::isfinite(options.delay) ? std::max(0.0, options.delay) : 0.0;
  // Taken before the changes run, or it would show the new look. With a zero duration the image is
  // left empty and the call completes without a transition.
  graphics::Image before = safeDuration > 0 ? view.snapshot() : graphics::Image();
  performWithoutAnimation(animations);
  if (before.isEmpty()) {
    Animator::completeLater(group);
    return;
  }
  animator.addTransition({view.weak_from_this(), &view, std::move(before), kind, animator.now() + delay,
                          safeDuration, options.curve, group});
}

void ViewAnimator::performWithoutAnimation(const std::function<void()>& actions) {
  Animator& animator = Animator::shared();
  ++animator.suppressed;
  if (actions) actions();
  --animator.suppressed;
}

void ViewAnimator::recordChange(View& view, AnimatableProperty property, const AnimatableValue& from,
                                const AnimatableValue& to) {
  Animator& animator = Animator::shared();
  // Suppression wins over blocks: even a block opened inside performWithoutAnimation records
  // nothing.
  if (animator.blocks.empty() || animator.suppressed > 0) return;
  const BlockFrame& block = animator.blocks.back();
  if (!block.animates) return;
  AnimatableValue start = from;
  if (block.options.beginFromCurrentState) {
    // Read before add, which discards the old animation. If alpha is drawn at 0.5 on its way from
    // 1 to 0 and is now set to 1, the new animation starts from 0.5 with this option and from the
    // model value 0 without it.
    if (auto current = animator.currentValue(view, property)) start = *current;
  }
  animator.add({view.weak_from_this(), &view, property, start, to, animator.now() + block.options.delay,
                block.duration, block.options.curve, block.group});
  // The start value is shown right away, so the new model value does not flash up before the first
  // frame or during a delay.
  showValue(view, property, start);
}

void ViewAnimator::removeAllAnimations(View& view) {
  Animator::shared().removeFor(view);
}

bool ViewAnimator::hasAnimations(const View& view) {
  return Animator::shared().has(view);
}

void ViewAnimator::reset() {
  Animator::shared().reset();
}

double ViewAnimator::curveValue(AnimationCurve curve, double t) {
  // Each curve maps 0 to 0 and 1 to 1. At 0.5, EaseIn gives 0.25, EaseOut 0.75 and EaseInOut 0.5.
  t = std::clamp(t, 0.0, 1.0);
  switch (curve) {
    case AnimationCurve::Linear:
      return t;
    case AnimationCurve::EaseIn:
      return t * t;
    case AnimationCurve::EaseOut:
      return t * (2 - t);
    case AnimationCurve::EaseInOut:
      return t * t * (3 - 2 * t);
  }
  return t;
}

}  // namespace plat::ui
