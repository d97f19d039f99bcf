#pragma once

// A spinner of twelve spokes that turns one spoke every twelfth of a second
// while animating; hidden while stopped unless told otherwise.

#include <memory>

#include "platform/ui/View.h"

namespace plat {
class Timer;
}

namespace plat::ui {

enum class ActivityIndicatorStyle { Medium, Large };

class ActivityIndicatorView : public View {
 public:
  static constexpr int kSpokes = 12;

  ~ActivityIndicatorView() override;

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_ != nullptr; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  graphics::Color color() const { return color_; }
  void setColor(const graphics::Color& color);
  // The brightest spoke, advanced by the animation.
  int phase() const { return phase_; }

  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override;

 protected:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::Medium);

 private:
  std::shared_ptr<Timer> timer_;
  bool hidesWhenStopped_ = true;
  int phase_ = 0;
  graphics::Color color_{0.55, 0.55, 0.58, 1};
};

}  // namespace plat::ui
