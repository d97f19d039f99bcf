/*
 * Draws a ring of spokes whose brightness fades behind a moving lead spoke. A repeating timer
 * advances phase_ and asks for a redraw, and draw() turns phase_ into one opacity per spoke. The
 * timer pointer doubles as the animating flag, so starting twice or stopping twice does nothing.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/Timer.h"
#include "platform/graphics/Path.h"

namespace plat::ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(style == ActivityIndicatorStyle::Large ? Rect{0, 0, 37, 37} : Rect{0, 0, 20, 20}) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
  if (timer_) timer_->invalidate();
}

void ActivityIndicatorView::startAnimating() {
  if (timer_) return;
  setHidden(false);
  // The timer holds the view weakly, so a forgotten spinner does not live on.
  std::weak_ptr<View> weakSelf = weak_from_this();
  timer_ = Timer::scheduled(1.0 / kSpokes, true, [this, weakSelf](Timer& timer) {
    // The callback uses the raw this, so this test must come before phase_ is touched.
    if (weakSelf.expired()) {
      timer.invalidate();
      return;
    }
    phase_ = (phase_ + 1) % kSpokes;
    setNeedsDisplay();
  });
}

void ActivityIndicatorView::stopAnimating() {
  if (!timer_) return;
  // phase_ is kept, so the next start goes on from the same spoke.
  timer_->invalidate();
  timer_.reset();
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // Passing false also shows a spinner that is already stopped.
  setHidden(hides && !isAnimating());
}

void ActivityIndicatorView::setColor(const graphics::Color& color) {
  color_ = color;
  setNeedsDisplay();
}

void ActivityIndicatorView::draw(graphics::GraphicsContext& context) {
  const Rect b = bounds();
  const double radius = std::min(b.width(), b.height()) / 2;
  const double width = radius / 4;
  context.setLineWidth(width);
  context.setLineCap(graphics::LineCap::Round);
  for (int spoke = 0; spoke < kSpokes; ++spoke) {
    const double angle = 2 * std::numbers::pi * spoke / kSpokes - std::numbers::pi / 2;
    // Steps since this spoke was the lead one; adding kSpokes keeps the remainder from going
    // negative. With phase_ 2, spoke 11 has age 3 and opacity factor 0.825.
    const int age = (phase_ - spoke + kSpokes) % kSpokes;
    context.setStrokeColor(color_.withAlpha(color_.alpha * (1.0 - 0.7 * age / kSpokes)));
    graphics::Path path;
    path.moveTo({b.midX() + std::cos(angle) * radius * 0.45, b.midY() + std::sin(angle) * radius * 0.45});
    // Ends half a line width early so that the round cap reaches just to the radius.
    path.lineTo({b.midX() + std::cos(angle) * (radius - width / 2),
                 b.midY() + std::sin(angle) * (radius - width / 2)});
    context.stroke(path);
  }
}

}  // namespace plat::ui
