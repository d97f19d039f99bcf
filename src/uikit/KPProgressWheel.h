#pragma once

// A circular percentage indicator drawn by the view itself: a dark disc, a
// track ring, an arc of the scheme colour from straight up clockwise, and
// the percentage in the middle. It draws only while running, and redraws
// only when the percentage has grown by a whole point since it last drew.
// Main thread only.

#include "platform/ui/View.h"

class KPProgressWheel : public plat::ui::View {
 public:
  static constexpr double kRingWidth = 8;

  void setPercent(float percent);
  float percent() const { return percent_; }
  float lastPercent() const { return lastPercent_; }
  void setLastPercent(float value) { lastPercent_ = value; }
  bool running() const { return running_; }
  void setRunning(bool running) { running_ = running; }
  void start();
  void stop();

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  using View::View;
  KPProgressWheel() = default;

 private:
  void restart(bool running);

  double startAngle_ = 4.71238898038469;
  double endAngle_ = 10.995574287564276;
  bool running_ = false;
  float percent_ = 0;
  float lastPercent_ = 0;
};
