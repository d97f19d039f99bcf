#pragma once

// A value between a minimum and a maximum chosen by dragging the thumb
// along a track. A touch on the thumb drags it (keeping the finger's offset
// from the thumb's centre); a touch on the track elsewhere moves the thumb
// there first. Value changes are sent during the drag when continuous, and
// otherwise once at its end.

#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace plat::ui {

class Slider : public Control {
 public:
  static constexpr double kThumbDiameter = 28;
  static constexpr double kTrackHeight = 4;

  double value() const { return value_; }
  // Clamped to the range.
  void setValue(double value, bool animated = false);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double minimum);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double maximum);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  graphics::Color minimumTrackTintColor() const { return minimumTrackTint_; }
  void setMinimumTrackTintColor(const graphics::Color& color);
  graphics::Color maximumTrackTintColor() const { return maximumTrackTint_; }
  void setMaximumTrackTintColor(const graphics::Color& color);
  graphics::Color thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(const graphics::Color& color);
  void setThumbImage(std::optional<graphics::Image> image);

  Rect trackRect() const;
  Rect thumbRect() const;
  // The value at a point along the track (clamped).
  double valueAtPoint(Point point) const;

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit Slider(Rect frame = {});

  bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
  bool continueTrackingWithTouch(const Touch& touch, const Event& event) override;
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void layoutSubviews() override { setNeedsDisplay(); }

 private:
  double clamp(double value) const;
  void trackTo(const Touch& touch);

  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 1;
  bool continuous_ = true;
  double grabOffset_ = 0;
  double valueAtTrackingStart_ = 0;
  graphics::Color minimumTrackTint_{0, 0.478, 1, 1};
  graphics::Color maximumTrackTint_{0.78, 0.78, 0.8, 1};
  graphics::Color thumbTint_ = graphics::Color::white();
  std::optional<graphics::Image> thumbImage_;
};

}  // namespace plat::ui
