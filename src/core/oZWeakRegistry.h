#pragma once

// The set behind each registry of the editor state: one wrapper per
// registration, in registration order, each pointing weakly at its object.
// Registering an object twice makes two wrappers (and two calls). Not
// locked: the editor state guards each registry with its own lock.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

template <typename Wrapper>
class oZWeakRegistry {
 public:
  using Object = typename Wrapper::Object;
  using Wrappers = std::vector<std::shared_ptr<Wrapper>>;

  void add(const std::shared_ptr<Object>& object) {
    auto wrapper = std::make_shared<Wrapper>();
    wrapper->setActualObject(object);
    wrappers_.push_back(std::move(wrapper));
  }

  // Drops every wrapper of `object` and every wrapper whose object is gone,
  // clearing them first so that a snapshot taken earlier skips them too.
  void remove(const Object* object) {
    std::erase_if(wrappers_, [object](const std::shared_ptr<Wrapper>& wrapper) {
      const auto actual = wrapper->actualObject();
      if (actual && actual.get() != object) return false;
      wrapper->setActualObject({});
      return true;
    });
  }

  void removeWrappers(const Wrappers& dead) {
    std::erase_if(wrappers_, [&dead](const std::shared_ptr<Wrapper>& wrapper) {
      return std::find(dead.begin(), dead.end(), wrapper) != dead.end();
    });
  }

  const Wrappers& wrappers() const { return wrappers_; }

  // Calls `visit` with every live object of `wrappers`; answers the wrappers
  // whose object was gone.
  static Wrappers visitLive(const Wrappers& wrappers, const std::function<void(Object&)>& visit) {
    Wrappers dead;
    for (const auto& wrapper : wrappers) {
      if (const auto object = wrapper->actualObject()) {
        visit(*object);
      } else {
        dead.push_back(wrapper);
      }
    }
    return dead;
  }

 private:
  Wrappers wrappers_;
};
