#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace screenstest {

// Every view of type T in the tree under root, root included, in tree order.
template <typename T>
std::vector<std::shared_ptr<T>> viewsOf(const std::shared_ptr<plat::ui::View>& root) {
  std::vector<std::shared_ptr<T>> found;
  if (auto match = std::dynamic_pointer_cast<T>(root)) found.push_back(match);
  for (const auto& child : root->subviews())
    for (auto& inner : viewsOf<T>(child)) found.push_back(std::move(inner));
  return found;
}

}  // namespace screenstest
