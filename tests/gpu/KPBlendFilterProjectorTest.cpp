/*
 * Checks the filter path of layer drawing at two levels: the 256-entry lookup table built on the
 * CPU, read entry by entry, and draws through the projector, read back as pixels. A fake filter
 * and a fake preset source supply the inputs, so expected values follow from short sums. The last
 * tests go through a layer's attributes and a registered maker instead of passing a filter, and
 * count how often the attributes are read. The preset source and the maker are set globally, so
 * the fixture clears both after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineTest.h"
#include "adjust/oZCurveDB.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPBlendFilterProjector.h"
#include "gpu/KPFilterLookupTable.h"
#include "platform/gpu/CommandBuffer.h"

using namespace enginetest;

namespace {

// A filter whose answers are plain fields that a test sets directly. The defaults are neutral:
// gains and factors 1, offsets 0, and tone curves given as flat x, y pairs running straight from
// (0, 0) to (255, 255). areLookupParamsEqual always answers false, so no two fakes count as having
// the same lookup values.
class FakeFilter : public KPActiveFilter {
 public:
  bool lookup = false, gray = false, saturationOn = false, hueOn = false;
  float gainRed = 1, bright = 0, contrastValue = 0, exposureValue = 1, saturationValue = 1, hueValue = 0,
        blur = 0, strength = 0;
  // 0 means no preset; a higher value is one more than the index asked of the curve source, so
  // effect 1 reads the map for index 0.
  int effect = 0;
  bool invertAll = false;

  bool isLookupFilterActive() const override { return lookup; }
  bool isGrayFilterActive() const override { return gray; }
  bool isSaturationFilterActive() const override { return saturationOn; }
  bool isHueFilterActive() const override { return hueOn; }
  bool areLookupParamsEqual(const KPActiveFilter*) const override { return false; }
  std::optional<plat::Value> duplicateParams() const override { return std::nullopt; }
  void resetAllFilters() override {}
  float red() const override { return gainRed; }
  float brightness() const override { return bright; }
  float contrast() const override { return contrastValue; }
  float exposure() const override { return exposureValue; }
  float saturation() const override { return saturationValue; }
  float hue() const override { return hueValue; }
  float blurRadius() const override { return blur; }
  float effectStrenght() const override { return strength; }
  int effectIndex() const override { return effect; }
  bool invertRed() const override { return invertAll; }
  bool invertGreen() const override { return invertAll; }
  bool invertBlue() const override { return invertAll; }
  std::vector<int> valueCurve() const override { return {0, 0, 255, 255}; }
  std::vector<int> redCurve() const override { return {0, 0, 255, 255}; }
  std::vector<int> greenCurve() const override { return {0, 0, 255, 255}; }
  std::vector<int> blueCurve() const override { return {0, 0, 255, 255}; }
};

// Preset 0 inverts every channel.
class FakeCurveDB : public oZCurveDB {
 public:
  std::shared_ptr<oZImage> getMappingForIndex(int index) const override {
    if (index != 0) return nullptr;
    auto map = std::make_shared<oZImage>(256, 1);
    // Alpha is inverted along with the colours, so entry 40 holds 215 in all four bytes.
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 4; ++c) map->getPixelY(i, 0)[c] = uint8_t(255 - i);
    return map;
  }
};

class KPBlendFilterProjectorTest : public EngineTest {
 protected:
  // Both setters change state shared by the whole process; left in place, the fakes would reach
  // the tests that run next.
  void TearDown() override {
    oZCurveDB::setCurveDB(nullptr);
    KPActiveFilter::setMaker(nullptr);
    EngineTest::TearDown();
  }
  // Draws the image over a transparent target of its own size and returns the target's bytes. The
  // target is also passed as the image below, and the corners span the full -1 to 1 range, so the
  // result shows the filtered image alone. Without a mask argument a small white one stands in,
  // which leaves alpha as it is for either sign.
  std::vector<uint8_t> project(KPBlendFilterProjector& projector, const std::shared_ptr<KPMetalImage>& image,
                               const std::shared_ptr<FakeFilter>& filter, bool negative = false,
                               std::shared_ptr<KPMetalImage> mask = nullptr) {
    const plat::Size size = image->size();
    auto target = makeFilled(int(size.width), int(size.height), {0, 0, 0, 0});
    if (!mask) mask = makeFilled(4, 4, {255, 255, 255, 255});
    auto commandBuffer = context_->newCommandBuffer();
    projector
        .projectImageOnImageWithFilterWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
            image, target, filter, oZBlendInfoMakeDefault(), mask, negative, 1, {0.5, 0.5}, {1, 1},
            {-1, -1, 1, -1, -1, 1, 1, 1}, target, commandBuffer);
    commandBuffer->commit();
    return pixels(target);
  }
  // A 4 x 4 layer drawn with its own filter; the pixel at (1, 1).
  Rgba projectLayer(KPBlendFilterProjector& projector, const std::shared_ptr<KPLayer>& layer) {
    // This runs before every draw, yet the test that counts attribute reads expects no new read
    // from it: setting the blend info must not count as a change of the attributes.
    layer->setBlendInfo(oZBlendInfoMakeDefault());
    auto target = makeFilled(4, 4, {0, 0, 0, 0});
    auto mask = makeFilled(4, 4, {255, 255, 255, 255});
    auto commandBuffer = context_->newCommandBuffer();
    projector
        .projectLayerOnImageWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
            layer, target, oZBlendInfoMakeDefault(), mask, false, 1, {0.5, 0.5}, {1, 1},
            {-1, -1, 1, -1, -1, 1, 1, 1}, target, commandBuffer);
    commandBuffer->commit();
    return at(pixels(target), 4, 1, 1);
  }
};

}  // namespace

// Reads single entries of the table, where the index is the incoming level and the four bytes are
// the answers for the channels.
TEST_F(KPBlendFilterProjectorTest, LookupTableFollowsTheFilterValues) {
  FakeFilter neutral;
  const oZImage identity = KPFilterLookupTable::buildTable(neutral);
  for (int i : {0, 77, 254}) EXPECT_EQ(identity.getPixelY(i, 0)[1], i);
  // A two-point tone curve samples up to its last x minus one and repeats
  // that sample at the end.
  EXPECT_EQ(identity.getPixelY(255, 0)[1], 254);

  FakeFilter adjusted;
  adjusted.bright = 0.1f;
  adjusted.contrastValue = 0.5f;
  adjusted.exposureValue = 1.2f;
  adjusted.gainRed = 0.5f;
  // For entry 100, 25.5 is 0.1 x 255, 120 is 100 x 1.2, and 17.5 is the distance of 145.5 from
  // 128. The red gain comes last: 154.25 x 0.5 = 77.125, stored as 77, while green keeps 154.
  const oZImage table = KPFilterLookupTable::buildTable(adjusted);
  // E = 25.5 + 120 = 145.5, then 145.5 + 0.5 x 17.5 = 154.25.
  EXPECT_EQ(table.getPixelY(100, 0)[0], 77);
  EXPECT_EQ(table.getPixelY(100, 0)[1], 154);
  EXPECT_EQ(table.getPixelY(100, 0)[3], 255);

  // A preset at full strength, then the tone curves (value curve 0..255 -> 255..0 inverts back).
  oZCurveDB::setCurveDB(std::make_shared<FakeCurveDB>());
  FakeFilter preset;
  preset.effect = 1;
  preset.strength = 1;
  EXPECT_EQ(KPFilterLookupTable::buildTable(preset).getPixelY(40, 0)[2], 215);
  // Only the first list descends, from (0, 255) to (255, 0); red's own list is straight. Level 40
  // therefore becomes 255 - 40 = 215.
  const oZImage curves = KPFilterLookupTable::createMappingForCurveArraysRedGreenBlue(
      {0, 255, 255, 0}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255});
  EXPECT_EQ(curves.getPixelY(40, 0)[0], 215);
}

// Numbers no panel gives (not-a-number, a negative gain) are clamped to a byte
// like every colour, before they index the preset or the tone map.
TEST_F(KPBlendFilterProjectorTest, LookupTableClampsUnusableFilterValues) {
  // The rows with effect 1 need a preset map to index.
  oZCurveDB::setCurveDB(std::make_shared<FakeCurveDB>());
  // The highest answer a neutral table gives, 254 by the end rule of a two-point curve, is read
  // from the table so that the cases follow that rule.
  const int top = KPFilterLookupTable::buildTable(FakeFilter()).getPixelY(255, 0)[0];
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Not-a-number ends at the top of the range and a negative gain at 0. In the last row that 0
  // indexes the inverting preset, which gives 255, and the tone map then turns it into the top
  // value.
  const struct {
    const char* name;
    float brightness, contrast, gain;
    int effect;
    float strength;
    int red;
  } cases[] = {
      {"brightness NaN", nan, 0, 1, 0, 0, top},
      {"contrast NaN", 0, nan, 1, 0, 0, top},
      {"preset strength NaN", 0, 0, 1, 1, nan, top},
      {"negative gain", 0, 0, -1, 0, 0, 0},
      {"negative gain into the preset", 0, 0, -1, 1, 1, top},
  };
  for (const auto& entry : cases) {
    FakeFilter filter;
    filter.bright = entry.brightness;
    filter.contrastValue = entry.contrast;
    filter.gainRed = entry.gain;
    filter.effect = entry.effect;
    filter.strength = entry.strength;
    EXPECT_EQ(KPFilterLookupTable::buildTable(filter).getPixelY(100, 0)[0], entry.red) << entry.name;
  }
}

// Grey leaves out saturation and hue; the operations in use decide the program.
TEST_F(KPBlendFilterProjectorTest, OperationsOnTheGpu) {
  KPBlendFilterProjector projector(context_);
  auto image = makeFilled(4, 4, {200, 100, 40, 255});
  auto filter = std::make_shared<FakeFilter>();
  filter->gray = true;
  // Saturation and hue are switched on together with grey to show that grey wins: neither may
  // appear in the compiled operations.
  filter->saturationOn = filter->hueOn = true;
  filter->strength = 1;
  auto out = project(projector, image, filter);
  EXPECT_TRUE(projector.compiledOperations().gray);
  EXPECT_FALSE(projector.compiledOperations().saturation || projector.compiledOperations().hue);
  // 60 + 59 + 4.4 = 123.4, expected in red and blue alike although they start at 200 and 40.
  const double luminance = 0.3 * 200 + 0.59 * 100 + 0.11 * 40;
  EXPECT_NEAR(at(out, 4, 1, 1)[0], luminance, 1.5);
  EXPECT_NEAR(at(out, 4, 1, 1)[2], luminance, 1.5);

  filter->gray = false;
  filter->saturationOn = filter->hueOn = false;
  // A second set of operations on the same projector: the inversion goes through the lookup table,
  // so 200 becomes 55 and 100 becomes 155.
  filter->lookup = true;
  filter->invertAll = true;
  out = project(projector, image, filter);
  EXPECT_NEAR(at(out, 4, 1, 1)[0], 55, 2);
  EXPECT_NEAR(at(out, 4, 1, 1)[1], 155, 2);
  EXPECT_EQ(projector.compileCount(), 2);
  // The same operations again must find the program already built, so the count stays at 2.
  project(projector, image, filter);
  EXPECT_EQ(projector.compileCount(), 2);
}

// The blurred copy gives the colour, never the alpha; a negative mask of alpha 1 keeps the layer's alpha.
TEST_F(KPBlendFilterProjectorTest, BlurGivesColourOnlyAndNegativeMaskKeepsAlpha) {
  KPBlendFilterProjector projector(context_);
  // The colour is the same everywhere and only alpha steps, from 255 to 100 at x = 4. If the blur
  // reached alpha, the points read on either side of the step could land between those two values;
  // blurring the colour changes nothing.
  auto image = makeImage(8, 8, [](int x, int) { return Rgba{90, 180, 30, uint8_t(x < 4 ? 255 : 100)}; });
  auto filter = std::make_shared<FakeFilter>();
  filter->blur = 3;
  const auto out = project(projector, image, filter, true);
  EXPECT_EQ(at(out, 8, 1, 1), (Rgba{90, 180, 30, 255}));
  EXPECT_EQ(at(out, 8, 6, 6), (Rgba{90, 180, 30, 100}));
}

// The layer variant reads the filter from the layer's attributes again for
// another layer, even one with the same edit sequence made where a freed
// layer lived.
TEST_F(KPBlendFilterProjectorTest, FilterIsReadAgainForANewLayerWithTheSameSequence) {
  KPActiveFilter::setMaker([](const plat::Value& params) -> std::shared_ptr<KPActiveFilter> {
    // With no such key the maker returns null, and the layer is then expected to be drawn
    // unfiltered.
    if (!params.find("grey")) return nullptr;
    auto filter = std::make_shared<FakeFilter>();
    filter->gray = true;
    filter->strength = 1;
    return filter;
  });
  KPBlendFilterProjector projector(context_);
  auto image = makeFilled(4, 4, {200, 100, 40, 255});
  auto grey = KPLayer::initDummyWithImage(image, image);
  grey->setAttributes(plat::Value::dictionary({{"grey", plat::Value(true)}}));
  const double luminance = 0.3 * 200 + 0.59 * 100 + 0.11 * 40;
  EXPECT_NEAR(projectLayer(projector, grey)[1], luminance, 1.5);
  // The reference must be dropped before the next layer is made, since only then can the new one
  // take the same address.
  grey.reset();
  auto plain = KPLayer::initDummyWithImage(image, image);
  // The case depends on the new layer starting at sequence 0; otherwise the sequence alone would
  // tell the two layers apart.
  ASSERT_EQ(plain->editSequence(), 0);
  EXPECT_EQ(projectLayer(projector, plain), (Rgba{200, 100, 40, 255}));
}

// Draws of an unchanged layer reuse the filter read before; a change of the
// attributes (through any writer of the layer) is read at the next draw.
TEST_F(KPBlendFilterProjectorTest, TheFilterIsCopiedOnlyWhenTheAttributesChanged) {
  KPActiveFilter::setMaker([](const plat::Value& params) -> std::shared_ptr<KPActiveFilter> {
    if (!params.find("grey")) return nullptr;
    auto filter = std::make_shared<FakeFilter>();
    // The key is present in both states and only its value changes, so a filter exists from the
    // first draw and the switch to grey has to come from reading the attributes again.
    filter->gray = params["grey"].asBool();
    filter->strength = 1;
    return filter;
  });
  KPBlendFilterProjector projector(context_);
  auto image = makeFilled(4, 4, {200, 100, 40, 255});
  auto layer = KPLayer::initDummyWithImage(image, image);
  const auto draw = [&] { return projectLayer(projector, layer); };
  layer->setAttributes(plat::Value::dictionary({{"grey", plat::Value(false)}}));
  EXPECT_EQ(draw(), (Rgba{200, 100, 40, 255}));
  draw();
  draw();
  // Three draws have run by now; only the first may read the attributes.
  EXPECT_EQ(projector.attributeReads(), 1) << "unchanged attributes are not copied again";
  const uint64_t revision = layer->attributesRevision();
  layer->updateAttributes([](plat::Value& attributes) { attributes["grey"] = plat::Value(true); });
  EXPECT_GT(layer->attributesRevision(), revision);
  const double luminance = 0.3 * 200 + 0.59 * 100 + 0.11 * 40;
  EXPECT_NEAR(draw()[1], luminance, 1.5) << "the change shows at the next draw";
  draw();
  // The changed attributes cost one more read, at the first of the two draws since the update.
  EXPECT_EQ(projector.attributeReads(), 2);
  layer->readAttributes([](const plat::Value&) {});
  draw();
  EXPECT_EQ(projector.attributeReads(), 2) << "reading is no change";
}
