#pragma once

// The left and right swipes that turn a pager's pages: both on `view`, each
// calling `turn` with true for a left swipe and false for a right one once
// the swipe is recognised. The caller keeps the recognisers.

#include <array>
#include <functional>
#include <memory>

namespace plat::ui {
class SwipeGestureRecognizer;
class View;
}  // namespace plat::ui

std::array<std::shared_ptr<plat::ui::SwipeGestureRecognizer>, 2> addPageSwipes(
    plat::ui::View& view, const std::function<void(bool left)>& turn);
