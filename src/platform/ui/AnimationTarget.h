#pragma once

// What keyed animations run on: a view or a layer. Animations are kept
// under keys in the order added (a new one under a key in use replaces it,
// which stops the old one unfinished); each frame the animated properties'
// shown values are worked out from the model values and the animations.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AnimatableValue.h"

namespace plat::ui {

class Animation;

class AnimationTarget {
 public:
  virtual ~AnimationTarget() = default;

  // The animation is copied; an empty key gets one of its own.
  void addAnimationForKey(const std::shared_ptr<Animation>& animation, const std::string& key);
  std::shared_ptr<Animation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimationForKey(const std::string& key);
  virtual void removeAllAnimations();

  // For the animator: the model value of a property it can animate ("position",
  // "opacity", "transform"), and what to show in its place (none: the model).
  virtual std::optional<AnimatableValue> animatableModelValue(const std::string& keyPath) const = 0;
  virtual void setAnimatedValue(const std::string& keyPath, std::optional<AnimatableValue> value) = 0;
  virtual std::weak_ptr<AnimationTarget> weakAnimationTarget() = 0;
};

}  // namespace plat::ui
