#pragma once

// An on/off control; a tap (touch up inside) flips it and sends a value
// change. Setting it in code sends nothing.

#include "platform/ui/Control.h"

namespace plat::ui {

class Switch : public Control {
 public:
  static constexpr Size kSize{51, 31};

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  graphics::Color onTintColor() const { return onTint_; }
  void setOnTintColor(const graphics::Color& color);

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit Switch(Rect frame = {});

  void endTrackingWithTouch(const Touch* touch, const Event* event) override;

 private:
  bool on_ = false;
  graphics::Color onTint_{0.2, 0.78, 0.35, 1};
};

}  // namespace plat::ui
