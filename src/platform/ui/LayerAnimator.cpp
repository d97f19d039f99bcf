/*
 * Keeps one ordered list of running animations and works out what each animated property shows by
 * folding its animations, oldest first, over the target's model value. Adding or removing an
 * animation shows its effect at once, and after that the display link drives step(), which also
 * retires ended animations and drops the link when no work is left. Stop handlers and transaction
 * completions are collected as closures and called only after the list has been edited, because
 * they may call back into the animator.
 */
#include "platform/ui/LayerAnimator.h"

#include <algorithm>
#include <set>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/AnimationTarget.h"
#include "platform/ui/EmitterLayer.h"

namespace plat::ui {

LayerAnimator& LayerAnimator::shared() {
  static LayerAnimator animator;
  return animator;
}

double LayerAnimator::mediaTime() {
  return RunLoop::main().clock()->now();
}

void LayerAnimator::add(AnimationTarget& target, const std::shared_ptr<Animation>& animation,
                        std::string key) {
  if (!animation) return;
  // Generated keys count up, "animation-0" and then "animation-1", so unnamed animations on one
  // target don't replace each other.
  if (key.empty()) key = "animation-" + std::to_string(nextKey_++);
  // An animation already under this key is stopped first, and its handler hears false before the
  // new one joins the list.
  remove(target, key);
  std::shared_ptr<Group> group = transactions_.empty() ? nullptr : transactions_.back();
  if (group) ++group->pending;
  auto copy = animation->copy();
  // A begin time of zero or less means now; a later one delays the start, since samples are taken
  // at time minus begin.
  const double begin = copy->beginTime() > 0 ? copy->beginTime() : mediaTime();
  running_.push_back({target.weakAnimationTarget(), &target, key, copy, begin, group});
  ensureLink();
  // Shows the first value without waiting for a tick. With no list to collect into, an animation
  // that has already ended is left for step() to stop.
  apply(target, copy->keyPath(), mediaTime(), nullptr);
}

std::shared_ptr<Animation> LayerAnimator::animation(const AnimationTarget& target,
                                                    const std::string& key) const {
  for (const auto& running : running_) {
    if (running.identity == &target && running.key == key) return running.animation;
  }
  return nullptr;
}

std::vector<std::string> LayerAnimator::keys(const AnimationTarget& target) const {
  std::vector<std::string> keys;
  for (const auto& running : running_) {
    if (running.identity == &target) keys.push_back(running.key);
  }
  return keys;
}

void LayerAnimator::removeWhere(const std::function<bool(const Running&)>& matches) {
  std::vector<std::function<void()>> calls;
  std::set<std::pair<const AnimationTarget*, std::string>> touched;
  // Holds the targets until the handlers below have run, so the references passed to apply() stay
  // valid.
  std::vector<std::shared_ptr<AnimationTarget>> keepAlive;
  std::erase_if(running_, [&](Running& running) {
    if (!matches(running)) return false;
    calls.push_back(stop(running, false));
    if (auto target = running.target.lock()) {
      keepAlive.push_back(target);
      touched.insert({running.identity, running.animation->keyPath()});
    }
    return true;
  });
  // What remains on those properties (or the model) shows at once.
  for (const auto& target : keepAlive) {
    for (const auto& [identity, keyPath] : touched) {
      if (identity == target.get()) apply(*target, keyPath, mediaTime(), nullptr);
    }
  }
  for (auto& call : calls) call();
}

void LayerAnimator::remove(AnimationTarget& target, const std::string& key) {
  removeWhere([&](const Running& running) { return running.identity == &target && running.key == key; });
}

void LayerAnimator::removeAll(AnimationTarget& target) {
  removeWhere([&](const Running& running) { return running.identity == &target; });
}

void LayerAnimator::addEmitter(const std::shared_ptr<EmitterLayer>& emitter) {
  // Registering twice leaves a single entry, so an emitter isn't advanced twice per tick.
  removeEmitter(*emitter);
  emitters_.push_back(emitter);
  ensureLink();
}

void LayerAnimator::removeEmitter(const EmitterLayer& emitter) {
  std::erase_if(emitters_, [&](const std::weak_ptr<EmitterLayer>& weak) {
    auto held = weak.lock();
    return !held || held.get() == &emitter;
  });
}

// The caller must run the returned closure, or the group's pending count never falls. A second
// stop gets an empty closure, so the handler and the count are served once. The closure holds its
// own handler and group, which lets the entry be erased first.
std::function<void()> LayerAnimator::stop(Running& running, bool finished) {
  if (running.stopped) return [] {};
  running.stopped = true;
  auto group = std::move(running.group);
  return [this, handler = running.animation->stopHandler(), group, finished] {
    if (handler) handler(finished);
    if (group) {
      --group->pending;
      settle(group);
    }
  };
}

void LayerAnimator::settle(const std::shared_ptr<Group>& group) {
  if (!group->committed || group->pending > 0 || !group->completion) return;
  // The completion is moved out before it is called, so one that leads back here can't run twice.
  auto completion = std::move(group->completion);
  group->completion = nullptr;
  completion();
}

void LayerAnimator::beginTransaction() {
  transactions_.push_back(std::make_shared<Group>());
}

void LayerAnimator::setTransactionCompletion(std::function<void()> completion) {
  if (!transactions_.empty()) transactions_.back()->completion = std::move(completion);
}

void LayerAnimator::commitTransaction() {
  if (transactions_.empty()) return;
  auto group = transactions_.back();
  transactions_.pop_back();
  group->committed = true;
  // With animations pending, the last one to stop settles the group: two animations count 2, 1, 0.
  // An empty transaction settles in a later run loop turn, not inside the commit.
  if (group->pending > 0) return;
  RunLoop::main().perform([this, group] { settle(group); });
}

// Order matters. With a model of 10, a plain animation at 4 followed by an additive one at 3 shows
// 7; the other way round, 13 is replaced by 4. When no animation gives a value, the target gets
// nullopt rather than a copy of the model value.
void LayerAnimator::apply(AnimationTarget& target, const std::string& keyPath, double time,
                          std::vector<size_t>* ended) {
  const auto model = target.animatableModelValue(keyPath);
  if (!model) return;
  AnimatableValue shown = *model;
  bool animated = false;
  for (size_t i = 0; i < running_.size(); ++i) {
    Running& running = running_[i];
    if (running.identity != &target || running.animation->keyPath() != keyPath) continue;
    const Animation::Sample sample = running.animation->sampleAt(time - running.begin, *model);
    // An animation that was stopped but kept in the list still shows its value, but isn't reported
    // as ended again.
    if (sample.ended && !running.stopped && ended) ended->push_back(i);
    if (!sample.value) continue;
    shown = running.animation->isAdditive() ? addValues(shown, *sample.value) : *sample.value;
    animated = true;
  }
  target.setAnimatedValue(keyPath, animated ? std::optional(shown) : std::nullopt);
}

void LayerAnimator::step(double time) {
  // Walks a copy, so an emitter may register or unregister while it advances.
  for (const auto& weak : std::vector(emitters_)) {
    if (auto emitter = weak.lock()) emitter->advanceTo(time);
  }
  std::erase_if(emitters_, [](const auto& weak) { return weak.expired(); });

  std::vector<std::function<void()>> calls;
  // Animations whose target is gone still report false and release their transaction.
  std::erase_if(running_, [&](Running& running) {
    if (!running.target.expired()) return false;
    calls.push_back(stop(running, false));
    return true;
  });
  std::set<std::pair<const AnimationTarget*, std::string>> done;
  std::vector<size_t> ended;
  for (size_t i = 0; i < running_.size(); ++i) {
    const std::pair<const AnimationTarget*, std::string> property{running_[i].identity,
                                                                  running_[i].animation->keyPath()};
    // One apply() covers all animations of a property, so repeating it would put the same indices
    // in `ended` twice.
    if (!done.insert(property).second) continue;
    if (auto target = running_[i].target.lock()) apply(*target, property.second, time, &ended);
  }
  // These are indices into running_, so every one is used before the erase below shifts the
  // entries.
  for (size_t index : ended) calls.push_back(stop(running_[index], true));
  std::erase_if(running_, [](const Running& running) {
    return running.stopped && running.animation->isRemovedOnCompletion();
  });
  // A finished animation that stays in the list doesn't count as work, so it can hold its value
  // with no link running.
  const bool busy =
      std::any_of(running_.begin(), running_.end(), [](const Running& r) { return !r.stopped; });
  if (!busy && emitters_.empty() && link_) {
    link_->invalidate();
    link_.reset();
  }
  // Handlers may add or remove animations, so they run last.
  for (auto& call : calls) call();
}

void LayerAnimator::ensureLink() {
  if (link_ && link_->isValid()) return;
  link_ = DisplayLink::create([this](DisplayLink& link) { step(link.timestamp()); });
  link_->addToMainRunLoop();
}

void LayerAnimator::reset() {
  running_.clear();
  emitters_.clear();
  transactions_.clear();
  if (link_) link_->invalidate();
  link_.reset();
}

}  // namespace plat::ui
