#pragma once

// What a context menu shows above the dimmed window while it is open: a view
// (not in any hierarchy) centred at a point of a container view.

#include <memory>

#include "platform/graphics/Geometry.h"

namespace plat::ui {

class View;

class TargetedPreview {
 public:
  TargetedPreview(std::shared_ptr<View> view, std::shared_ptr<View> container, Point center)
      : view_(std::move(view)), container_(std::move(container)), center_(center) {}

  const std::shared_ptr<View>& view() const { return view_; }
  std::shared_ptr<View> container() const { return container_.lock(); }
  Point center() const { return center_; }

 private:
  std::shared_ptr<View> view_;
  std::weak_ptr<View> container_;
  Point center_;
};

}  // namespace plat::ui
