#pragma once

// A plain container whose layout pass is done by its owner (a controller
// that places its children from its own state), run whenever the
// container's size changed or a child came or went.

#include <functional>

#include "platform/ui/View.h"

namespace plat::ui {

class LayoutCallbackView : public View {
 public:
 protected:
  explicit LayoutCallbackView(std::function<void()> layout);

  void layoutSubviews() override;

 private:
  std::function<void()> layout_;
};

}  // namespace plat::ui
