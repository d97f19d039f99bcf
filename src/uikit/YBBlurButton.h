#pragma once

// A rounded button over a dark blur, used like a plain button: the inner
// button takes the touches, and enabling, images and targets pass straight
// to it. Built as an interface file would have it (dark translucent
// background, the blur only where the canvas bars are blurred, 4-point
// content insets) or from a frame (always blurred, no insets).
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"

namespace plat::ui {
class Button;
class VisualEffectView;
}  // namespace plat::ui

class YBBlurButton : public plat::ui::View {
 public:
  enum class Origin { InterfaceFile, Frame };

  const std::shared_ptr<plat::ui::Button>& button() const { return mButton_; }
  // The blur, absent for an interface-file button without blurred bars.
  const std::shared_ptr<plat::ui::VisualEffectView>& blurView() const { return mBlurView_; }
  bool isEnabled() const;
  void setEnabled(bool enabled);
  void setImageForState(std::optional<plat::graphics::Image> image, uint32_t state);
  void removeTargetActionForControlEvents(const void* owner, uint32_t events);
  void addTargetActionForControlEvents(const void* owner, plat::ui::Control::Action action, uint32_t events);

 protected:
  explicit YBBlurButton(plat::Rect frame = {}, Origin origin = Origin::Frame);

 private:
  void addBlurView();

  std::shared_ptr<plat::ui::VisualEffectView> mBlurView_;
  std::shared_ptr<plat::ui::Button> mButton_;
};
