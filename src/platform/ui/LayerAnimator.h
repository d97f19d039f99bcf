#pragma once

// Runs keyed animations and particle emitters: one display link on the main
// run loop, active while either has work, steps them with the loop's clock
// (so a virtual clock steps them exactly). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class DisplayLink;
}

namespace plat::ui {

class Animation;
class AnimationTarget;
class EmitterLayer;

class LayerAnimator {
 public:
  // A group of animations with one completion (see AnimationTransaction).
  struct Group {
    std::function<void()> completion;
    int pending = 0;
    bool committed = false;
  };

  static LayerAnimator& shared();

  // Time on the main run loop's clock.
  static double mediaTime();

  // Joins the open transaction, if any.
  void add(AnimationTarget& target, const std::shared_ptr<Animation>& animation, std::string key);
  std::shared_ptr<Animation> animation(const AnimationTarget& target, const std::string& key) const;
  std::vector<std::string> keys(const AnimationTarget& target) const;
  void remove(AnimationTarget& target, const std::string& key);
  void removeAll(AnimationTarget& target);

  // Emitters are stepped while they are registered.
  void addEmitter(const std::shared_ptr<EmitterLayer>& emitter);
  void removeEmitter(const EmitterLayer& emitter);

  // Transactions (see AnimationTransaction).
  void beginTransaction();
  void commitTransaction();
  void setTransactionCompletion(std::function<void()> completion);
  bool hasOpenTransaction() const { return !transactions_.empty(); }
  // Drops everything without callbacks (a fresh start for tests).
  void reset();

 private:
  struct Running {
    std::weak_ptr<AnimationTarget> target;
    const AnimationTarget* identity;
    std::string key;
    std::shared_ptr<Animation> animation;
    double begin;
    std::shared_ptr<Group> group;
    bool stopped = false;
  };

  void settle(const std::shared_ptr<Group>& group);
  void step(double time);
  // Shows the property's value at `time`; collects animations that ended.
  void apply(AnimationTarget& target, const std::string& keyPath, double time, std::vector<size_t>* ended);
  // Marks it stopped and returns what to call (run after the bookkeeping).
  std::function<void()> stop(Running& running, bool finished);
  void removeWhere(const std::function<bool(const Running&)>& matches);
  void ensureLink();

  std::vector<Running> running_;
  std::vector<std::weak_ptr<EmitterLayer>> emitters_;
  std::vector<std::shared_ptr<Group>> transactions_;
  std::shared_ptr<DisplayLink> link_;
  uint64_t nextKey_ = 0;
};

}  // namespace plat::ui
