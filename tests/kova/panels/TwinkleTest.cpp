/*
 * Runs sparkle bursts on a canvas view in the panels test host and checks what lands in its layer
 * tree. Twinkle::start takes a seeded random engine and adds TwinkleLayer sublayers to the canvas;
 * sparkles() picks them out again so that positions, cells and animations can be read. The
 * lifetime test then moves the driver's clock forward and counts the sparkles still attached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "KovaPanelsTest.h"
#include "kova/panels/Twinkle.h"
#include "kova/panels/TwinkleLayer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LayerAnimator.h"
#include "platform/ui/View.h"

namespace {

class TwinkleTest : public kovatest::KovaPanelsTest {
 protected:
  void SetUp() override {
    KovaPanelsTest::SetUp();
    host->view()->setBackgroundColor(plat::graphics::Color{0.08, 0.1, 0.14, 1});
    canvas = plat::ui::View::make<plat::ui::View>(plat::Rect{37, 120, 300, 200});
    host->view()->addSubview(canvas);
  }

  // Builds a new list from the current sublayers on each call, skipping other layer types. The
  // shared pointers keep a sparkle alive after it has left the canvas.
  std::vector<std::shared_ptr<TwinkleLayer>> sparkles() const {
    std::vector<std::shared_ptr<TwinkleLayer>> found;
    for (const auto& layer : canvas->sublayers())
      if (auto sparkle = std::dynamic_pointer_cast<TwinkleLayer>(layer)) found.push_back(sparkle);
    return found;
  }

  std::shared_ptr<plat::ui::View> canvas;
};

TEST_F(TwinkleTest, ABurstPlacesItsSparklesAndEachGoesWhenItsFadeHasRunTwice) {
  std::mt19937 random(20261215);
  // The begin times below are compared exactly against this reading, so the clock must not advance
  // between here and the burst.
  const double start = plat::ui::LayerAnimator::mediaTime();
  Twinkle::start(*canvas, std::nullopt, random);
  const auto burst = sparkles();
  ASSERT_GE(burst.size(), 20u);
  ASSERT_LE(burst.size(), 59u);
  EXPECT_EQ(burst.size(), canvas->sublayers().size());
  for (size_t i = 0; i < burst.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& sparkle = *burst[i];
    const plat::Point place = sparkle.position();
    EXPECT_EQ(place.x, std::floor(place.x));
    EXPECT_EQ(place.y, std::floor(place.y));
    EXPECT_GE(place.x, 0);
    EXPECT_LT(place.x, 300);
    EXPECT_LT(place.y, 200);
    EXPECT_EQ(sparkle.opacity(), 0);
    EXPECT_EQ(sparkle.emitterCells().size(), 2u);
    EXPECT_EQ(sparkle.animationKeys(),
              (std::vector<std::string>{TwinkleLayer::kPositionKey, TwinkleLayer::kRotationKey,
                                        TwinkleLayer::kFadeKey}));
    const auto fade = sparkle.animationForKey(TwinkleLayer::kFadeKey);
    ASSERT_TRUE(fade);
    // Begins are 0.08 s apart, counted from one second before the start: sparkle 0 begins at start
    // - 1, sparkle 19 at start + 0.52. The float product is widened afterwards, as exact equality
    // depends on the same rounding.
    EXPECT_EQ(fade->beginTime(), start - 1 + double(float(i) * 0.08f));
    EXPECT_TRUE(fade->autoreverses());
    EXPECT_EQ(fade->repeatCount(), 2);
    EXPECT_DOUBLE_EQ(fade->activeDuration(), 1.6);
  }
  const double lastBegin = start - 1 + double(float(burst.size() - 1) * 0.08f);

  driver->advance(0.5);
  screenshot("sparkle_burst");
  EXPECT_GT(sparkles().size(), 0u);
  // Stops 0.05 s before the last fade ends. That is less than the 0.08 s step, so the sparkle
  // before it ended 0.03 s ago.
  driver->advance(lastBegin + 1.6 - driver->now() - 0.05);
  EXPECT_EQ(sparkles().size(), 1u) << "only the last sparkle is still fading";
  driver->advance(0.1);
  EXPECT_TRUE(sparkles().empty()) << "1.6 s after the last begin nothing is left";
}

TEST_F(TwinkleTest, TheSameSeedMakesTheSameBurst) {
  const auto placesOf = [&](uint32_t seed) {
    std::mt19937 random(seed);
    Twinkle::start(*canvas, std::nullopt, random);
    std::vector<plat::Point> places;
    for (const auto& sparkle : sparkles()) places.push_back(sparkle->position());
    // Clears the canvas so that the next call does not collect this burst as well. The loop walks
    // a copied list, so removing layers does not disturb it.
    for (const auto& sparkle : sparkles()) sparkle->removeFromSuperlayer();
    return places;
  };
  EXPECT_EQ(placesOf(3), placesOf(3));
  EXPECT_NE(placesOf(3), placesOf(4));
}

TEST_F(TwinkleTest, ZeroSidesPutEverySparkleOnTheEdge) {
  canvas->setFrame({10, 10, 0, 80});
  std::mt19937 random(1);
  Twinkle::start(*canvas, std::nullopt, random);
  for (const auto& sparkle : sparkles()) EXPECT_EQ(sparkle->position().x, 0);
}

TEST_F(TwinkleTest, TheJitterTruncatesToNothingAndAReconfigureKeepsTwoCells) {
  std::mt19937 random(9);
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(TwinkleLayer::randomJitterPoint(0.25F, random), (plat::Point{0, 0}));
  auto sparkle = plat::ui::Layer::make<TwinkleLayer>();
  ASSERT_TRUE(sparkle->emitterCells().at(0).contents) << "the shipped sparkle image";
  // The layer already has its two cells here; if configuring appended cells instead of replacing
  // them, the count below would exceed two.
  sparkle->configure(plat::graphics::Image{});
  sparkle->configure(std::nullopt);
  EXPECT_EQ(sparkle->emitterCells().size(), 2u);
  EXPECT_EQ(sparkle->emitterShape(), plat::ui::EmitterShape::Circle);
  EXPECT_EQ(sparkle->emitterMode(), plat::ui::EmitterMode::Surface);
}

}  // namespace
