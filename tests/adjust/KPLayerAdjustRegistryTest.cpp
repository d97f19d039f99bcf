/*
 * Holds the KPLayerAdjust factory and its name and icon lookups to one hand-written table. The
 * first test walks the rows, builds an object from each type number and compares its flags, lookup
 * size and shader text with the row. The second tries numbers and records on both sides of the
 * valid range 1 to 17. The last pins the list given to choosers, which ends at 16 although 17 can
 * be built.
 */
#include <gtest/gtest.h>

#include "adjust/KPAdjustSnippets.h"
#include "adjust/KPLayerAdjustSelective.h"
#include "gpu/KPLayerAdjust.h"

namespace {

// Rows are filled by position, so a field added here needs its value at the same place in each row
// below.
struct KindCase {
  uint64_t type;
  const char* name;
  const char* icon;
  int implementation;
  bool ignoreAlpha;
  bool standalone;
  bool singleTouchPan;
  double lookupWidth;
  const char* function;
};

// All 17 kinds.
const KindCase kKinds[] = {
    {1, "Brightness", "layerAdjustBrightness", 2, false, false, true, 256, "adjustPixelBrightness"},
    {2, "Exposure", "editAdjustClarity", 2, false, false, true, 256, "adjustPixelExposure"},
    {3, "Saturation", "layerAdjustSaturation", 3, false, false, true, 256, "adjustPixelSaturation"},
    {4, "Curve", "filterSectionCurve", 2, false, false, true, 256, "adjustPixelCurve"},
    {5, "Level", "editAdjustHistogram", 2, false, false, true, 256, "adjustPixelLevels"},
    {6, "Balance", "editAdjustColorBalance", 2, false, false, true, 256, "adjustPixelBalance"},
    {7, "Mixer", "layerAdjustMixer", 3, false, false, true, 256, "adjustPixelMixer"},
    {8, "Effect", "filterSectionEffects", 2, false, false, true, 256, "adjustPixelLookup"},
    {9, "Posterize", "layerAdjustPosterize", 3, false, false, true, 256, "adjustPixelPosterize"},
    {10, "Threshold", "layerAdjustThreshold", 3, false, false, true, 256, "adjustPixelThreshold"},
    {11, "Invert", "maskSectionInvert", 3, false, false, true, 256, "adjustPixelInvert"},
    {12, "Color Map", "editToolColorMap", 2, false, false, true, 256, "adjustPixelColorMap"},
    {13, "Grain", "editEffectGrain", 1, false, false, false, 256, "adjustPixelGrain"},
    {14, "Vignette", "editToolVignette", 1, false, false, false, 256, "adjustPixelVignette"},
    {15, "Color", "editToolColorFill", 3, true, false, true, 256, "adjustPixelSolidColor"},
    {16, "Gradient", "editToolLinearGradient", 1, true, true, false, 256, "adjustPixelGradientL"},
    {17, "Color Range", "editToolColorFill", 2, false, false, true, 512, "adjustPixelSelective"},
};

}  // namespace

TEST(KPLayerAdjustRegistryTest, EveryKindIsMadeWithItsFlagsAndSnippet) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const auto adjust = KPLayerAdjust::createAdjustObjectForType(kind.type);
    // Stops the test on a null object, since the lines below dereference it; kinds later in the
    // table then go unchecked.
    ASSERT_TRUE(adjust);
    EXPECT_EQ(adjust->type(), kind.type);
    EXPECT_EQ(KPLayerAdjust::nameForType(kind.type), kind.name);
    EXPECT_EQ(KPLayerAdjust::iconForType(kind.type), kind.type == 17 ? "editToolColorFill" : kind.icon);
    EXPECT_EQ(adjust->implementation(), kind.implementation);
    EXPECT_EQ(adjust->ignoreAlpha(), kind.ignoreAlpha);
    EXPECT_EQ(adjust->standalone(), kind.standalone);
    EXPECT_EQ(adjust->allowSingleTouchPan(), kind.singleTouchPan);
    EXPECT_EQ(adjust->lookupImageSize(), (plat::Size{kind.lookupWidth, 2}));
    EXPECT_EQ(adjust->getAdjustFunctionName(), kind.function);
    const std::string definition = adjust->getAdjustFunctionDefinition();
    // Kind 1 must define vec4 adjustPixelBrightness(vec4 pixel, ...). The search compares
    // characters, so even a changed space or parameter name in the snippet fails here.
    EXPECT_NE(definition.find(std::string("vec4 ") + kind.function +
                              "(vec4 pixel, vec4 bottom, sampler2D lookup, "
                              "int startIndex)"),
              std::string::npos);
    EXPECT_EQ(definition.find("//= "), std::string::npos);  // one function's text only
  }
}

TEST(KPLayerAdjustRegistryTest, UnknownKindsAreRefused) {
  EXPECT_FALSE(KPLayerAdjust::createAdjustObjectForType(0));
  EXPECT_FALSE(KPLayerAdjust::createAdjustObjectForType(18));
  // A null result casts to null too, so this one check proves both that 17 is built and that it
  // has its own class.
  EXPECT_TRUE(
      std::dynamic_pointer_cast<KPLayerAdjustSelective>(KPLayerAdjust::createAdjustObjectForType(17)));
  EXPECT_EQ(KPLayerAdjust::nameForType(0), "None");
  EXPECT_EQ(KPLayerAdjust::nameForType(18), "Error");
  EXPECT_EQ(KPLayerAdjust::iconForType(16), "editToolLinearGradient");
  // The fallback icon is also that of kinds 15 and 17, so an icon cannot tell an unknown kind from
  // a real one; the name can.
  EXPECT_EQ(KPLayerAdjust::iconForType(0), "editToolColorFill");
  EXPECT_EQ(KPLayerAdjust::iconForType(99), "editToolColorFill");

  using plat::Value;
  // A record needs a numeric objectType from 1 to 17. The string "4" is refused although its digit
  // is in range, and -3 must not slip through as a huge unsigned number.
  const struct {
    Value record;
    bool accepted;
  } records[] = {
      {Value::dictionary({{"objectType", 17}}), true},
      {Value::dictionary({{"objectType", 1}}), true},
      {Value::dictionary({{"objectType", 18}}), false},
      {Value::dictionary({{"objectType", 0}}), false},
      {Value::dictionary({{"objectType", -3}}), false},
      {Value::dictionary({{"objectType", "4"}}), false},
      {Value::dictionary({{"brightnessValue", 0.5}}), false},
      {Value(), false},
      {Value::array({17}), false},
  };
  for (const auto& c : records) {
    SCOPED_TRACE(c.record.toString());
    EXPECT_EQ(KPLayerAdjust::hasTypeKey(c.record), c.accepted);
    EXPECT_EQ(bool(KPLayerAdjust::createAdjustObjectFrom(c.record)), c.accepted);
  }
}

TEST(KPLayerAdjustRegistryTest, ChoosersAreOfferedKindsOneToSixteen) {
  // Bound by reference because the address is compared at the end: a repeated call has to return
  // the same vector, not a fresh copy.
  const auto& offered = KPLayerAdjust::orderedAvailableAdjustments();
  std::vector<uint64_t> expected;
  for (uint64_t t = 1; t <= 16; ++t) expected.push_back(t);
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(&KPLayerAdjust::orderedAvailableAdjustments(), &offered);
}
