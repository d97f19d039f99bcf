#pragma once

// A base for objects that live only inside a std::shared_ptr because they
// hand out weak references to themselves (views, controllers, recognisers,
// layers). A copy on the stack or one made by plain std::make_shared would
// hand out references that expire at once or never form, so such classes keep
// every constructor protected and are made through Base::make<T>(args...).
// A view may add subviews and recognisers in its constructor; they reach it
// through weak_from_this as soon as make returns. Setup that itself needs
// shared_from_this (handing the object to others as a delegate) goes in a
// protected `didMake()`, which make calls once the object is shared.

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace plat {

// Holds for a class whose constructors only a derived class can reach.
template <class T, class... Args>
concept ProtectedConstruction = !std::is_constructible_v<T, Args...>;

template <class Base>
class SharedOnly : public std::enable_shared_from_this<Base> {
 public:
  // Refused (at compile time) for a class with a public constructor.
  template <class T = Base, class... Args>
  requires std::derived_from<T, Base> && ProtectedConstruction<T, Args&&...>
  static std::shared_ptr<T> make(Args&&... args) {
    // The one place allowed to reach T's protected constructors.
    struct Made final : T {
      explicit Made(Args&&... forwarded) : T(std::forward<Args>(forwarded)...) {}
      void finish() {
        if constexpr (requires(Made & made) { made.didMake(); }) this->didMake();
      }
    };
    auto made = std::make_shared<Made>(std::forward<Args>(args)...);
    made->finish();
    return made;
  }

 protected:
  SharedOnly() = default;
  // Copies would be made outside make<T> too.
  SharedOnly(const SharedOnly&) = delete;
  SharedOnly& operator=(const SharedOnly&) = delete;
};

}  // namespace plat
