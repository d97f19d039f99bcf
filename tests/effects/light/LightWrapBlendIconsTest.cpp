// The light-wrap panel's Blend thumbnails: every mode at spread 4 and
// opacity 1 whatever the store says (the ambience stays the store's), and a
// second opening starting again from an empty strip.

#include <future>

#include "colortools/ColourToolFixture.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/light/KPLightWrapBlendIcons.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

class ProbedIcons : public KPLightWrapBlendIcons {
 public:
  using KPLightWrapBlendIcons::paramsForMode;
};

}  // namespace

class LightWrapBlendIconsTest : public ColourToolTest {};

TEST_F(LightWrapBlendIconsTest, EveryModeAtSpreadFourAndFullOpacityAndASecondOpeningStartsAfresh) {
  store()->setLightWrapThickness(50);
  store()->setLightWrapOpacity(0.3f);
  const auto icons = std::make_shared<ProbedIcons>();
  const auto params = plat::Value(icons->paramsForMode(5));
  EXPECT_EQ(params.find("lightWrapBlendMode")->asInt(), 5);
  EXPECT_DOUBLE_EQ(params.find("lightWrapThickness")->asDouble(), 4.0);
  EXPECT_DOUBLE_EQ(params.find("lightWrapOpacity")->asDouble(), 1.0);
  EXPECT_FALSE(params.find("lightWrapAmbience")) << "the store's ambience";

  auto& stack = oZAppData::getAppData()->layerStack();
  auto layer = KPLayer::initWithTexture(testsupport::paintedImage(16, 12, [](int x, int y) {
    return colourtest::Rgba{uint8_t(10 * x), uint8_t(20 * y), 90, uint8_t(x > 3 && x < 12 ? 255 : 0)};
  }));
  layer->setBlendInfo(oZBlendInfoMakeDefault());
  stack.addLayer(layer);
  // The queue is held until both openings asked, so neither has begun.
  std::promise<void> gate;
  auto held = gate.get_future().share();
  oZAppData::getAppData()->backgroundQueue().async([held] { held.wait(); });
  icons->createLightWrapIcons(layer->image(), {});
  const auto first = icons->generation();
  icons->createLightWrapIcons(layer->image(), {});
  EXPECT_EQ(icons->generation(), first + 1);
  EXPECT_EQ(icons->numValidIcons(), 0) << "the strip starts empty";
  gate.set_value();
  oZAppData::getAppData()->backgroundQueue().sync([] {});
  EXPECT_EQ(icons->numValidIcons(), KPGradientBlendIcons::kModeCount)
      << "only the second opening's thumbnails";
  ASSERT_TRUE(icons->iconAt(0) && icons->iconAt(17));
  EXPECT_EQ(icons->iconAt(0)->width(), 16);
}
