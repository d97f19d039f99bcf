/*
 * Scatters a random number of self-removing sparkle layers over a view, each placed, hidden and
 * attached before its animations are added.
 */
#include "kova/panels/Twinkle.h"

#include <cstdint>

#include "kova/panels/TwinkleLayer.h"
#include "platform/ui/LayerAnimator.h"
#include "platform/ui/View.h"

namespace ui = plat::ui;

namespace {

// A whole-number place from 0 to side - 1; 0 on a side shorter than 1.
double randomPlace(double side, std::mt19937& random) {
  // The cast drops the fraction, so 100.7 gives places 0 to 99. A negative side becomes 0 first,
  // as casting it to unsigned would be undefined.
  const auto whole = static_cast<unsigned>(side > 0 ? side : 0);
  if (whole == 0) return 0;
  std::uniform_int_distribution<unsigned> draw(0, whole - 1);
  return draw(random);
}

}  // namespace

void Twinkle::start(ui::View& view, const std::optional<plat::graphics::Image>& image, std::mt19937& random) {
  std::uniform_int_distribution<int> extra(0, kMoreSparkles);
  const int count = kLeastSparkles + extra(random);
  const plat::Size size = view.bounds().size;
  for (int i = 0; i < count; ++i) {
    auto layer = ui::Layer::make<TwinkleLayer>();
    if (image) layer->configure(image);
    layer->setSeed(static_cast<uint32_t>(random()));
    const double x = randomPlace(size.width, random);
    const double y = randomPlace(size.height, random);
    layer->setPosition({x, y});
    // Keeps a sparkle hidden until its fade begins, since the fade fills only forwards.
    layer->setOpacity(0);
    view.addSublayer(layer);
    layer->addPositionAnimation(random);
    layer->addRotationAnimation(random);
    const float stagger = static_cast<float>(i) * kStagger;
    // Sparkle 0 began 1 s ago and sparkle 12 0.04 s ago; sparkle 13 begins 0.04 s from now.
    layer->addFadeAnimation(ui::LayerAnimator::mediaTime() - kHeadStart + static_cast<double>(stagger));
  }
}
