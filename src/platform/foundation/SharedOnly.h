#pragma once

// A base for objects that live only inside a std::shared_ptr because they
// hand out weak references to themselves (views, controllers, recognisers,
// layers). A copy on the stack or one made by plain std::make_shared would
// hand out references that expire at once or never form, so such classes keep
// every constructor protected and are made through Base::make<T>(args...).
// A view may add subviews and recognisers in its constructor; they reach it
// through weak_from_this as soon as make returns.

#include <memory>
#include <type_traits>
#include <utility>

namespace plat {

template <class Base>
class SharedOnly : public std::enable_shared_from_this<Base> {
 public:
  template <class T = Base, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    static_assert(std::is_base_of_v<Base, T>);
    static_assert(!std::is_constructible_v<T, Args&&...>,
                  "a shared-only class keeps its constructors protected (it is made through make<T>)");
    // The one place allowed to reach T's protected constructors.
    struct Made final : T {
      explicit Made(Args&&... forwarded) : T(std::forward<Args>(forwarded)...) {}
    };
    return std::make_shared<Made>(std::forward<Args>(args)...);
  }

 protected:
  SharedOnly() = default;
  // Copies would be made outside make<T> too.
  SharedOnly(const SharedOnly&) = delete;
  SharedOnly& operator=(const SharedOnly&) = delete;
};

}  // namespace plat
