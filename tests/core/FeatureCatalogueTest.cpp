/*
 * Checks the feature lists that the catalogue builds for a given set of conditions. One test pins
 * which records appear and in what order, one looks records up by name and compares the data they
 * carry, and one walks the lists to see that their icons exist as resources. Two helpers serve the
 * first two tests: one flattens a list to names, the other finds a single record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/oZFeatureCatalogue.h"
#include "features/oZEditFeature.h"
#include "platform/foundation/Bundle.h"

namespace {

using Conditions = oZFeatureCatalogue::Conditions;

// Reduces a list to its names in list order, so that one comparison covers presence, order and
// count together.
std::vector<std::string> names(const oZFeatureCatalogue::FeatureList& list) {
  std::vector<std::string> result;
  for (const auto& feature : *list) result.push_back(feature->name());
  return result;
}

// Returns a reference to a record that the list holds, so the list must outlive the use of the
// result. The first match wins if a name occurs twice.
const oZEditFeature& named(const oZFeatureCatalogue::FeatureList& list, const std::string& name) {
  for (const auto& feature : *list) {
    if (feature->name() == name) return *feature;
  }
  // Throwing makes a missing record fail the running test with its name, where returning a
  // reference would need some record to refer to.
  throw std::runtime_error("no feature " + name);
}

TEST(FeatureCatalogueTest, ConditionsDecideWhichRecordsArePresent) {
  const Conditions plain{};
  const Conditions fastBlurKova{true, true, false};

  EXPECT_EQ(names(oZFeatureCatalogue::effectFeatures(plain)),
            (std::vector<std::string>{"Focus", "Motion Blur", "Zoom Blur", "Lights", "Glitch", "Grain",
                                      "Threshold", "Posterize"}));
  // The plain list has 8 records and this one 14. Index 6 is Threshold in the plain list but Lens
  // Blur here, so records are inserted in the middle, not just added at the end.
  EXPECT_EQ(oZFeatureCatalogue::effectFeatures(fastBlurKova)->size(), 14u);
  EXPECT_EQ(names(oZFeatureCatalogue::effectFeatures(fastBlurKova))[6], "Lens Blur");

  EXPECT_EQ(names(oZFeatureCatalogue::drawFeatures(plain)),
            (std::vector<std::string>{"Paint", "Effect", "Shapes", "Smudge", "Clone"}));
  EXPECT_EQ(names(oZFeatureCatalogue::drawFeatures(fastBlurKova)).back(), "Retouch");

  const auto classicTools = names(oZFeatureCatalogue::toolFeatures(plain));
  // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(classicTools.size(), 12u);
  EXPECT_EQ(classicTools[1], "Erase");
  EXPECT_EQ(classicTools[2], "Vignette");
  const auto kovaTools = names(oZFeatureCatalogue::toolFeatures(fastBlurKova));
  ASSERT_EQ(kovaTools.size(), 13u);
  EXPECT_EQ(kovaTools[2], "Light Wrap");
  EXPECT_EQ(kovaTools.back(), "Mask Outline");

  EXPECT_EQ(oZFeatureCatalogue::adjustFeatures(plain)->size(), 8u);
  EXPECT_EQ(
      names(oZFeatureCatalogue::distortFeatures(plain)),
      (std::vector<std::string>{"Transform", "Warp", "Planet", "Ripple", "Glass", "Swirl", "Bump", "Pinch"}));
}

TEST(FeatureCatalogueTest, RecordsCarryTheirClassesNamesAndTutorials) {
  const Conditions classicEdition{true, false, false};
  const Conditions kovaEdition{true, false, true};
  const auto tools = oZFeatureCatalogue::toolFeatures(classicEdition);
  const auto& linear = named(tools, "Gradient L");
  const auto& radial = named(tools, "Gradient R");
  EXPECT_EQ(linear.nameLong(), "Linear Gradient");
  EXPECT_EQ(radial.view(), "KPRadialGradientView");
  EXPECT_EQ(radial.core(), "KPRadialGradientFilter");
  // The two gradients differ in view and core yet must report equal settings; Paint and Effect
  // below are the reverse case, with one core and different settings.
  EXPECT_EQ(radial.settings(), linear.settings());
  EXPECT_EQ(named(tools, "Camera Fill").view(), "KPCameraFillFilterView");

  const auto draw = oZFeatureCatalogue::drawFeatures(classicEdition);
  EXPECT_EQ(named(draw, "Paint").core(), named(draw, "Effect").core());
  EXPECT_NE(named(draw, "Paint").settings(), named(draw, "Effect").settings());

  const auto adjust = oZFeatureCatalogue::adjustFeatures(classicEdition);
  EXPECT_EQ(named(adjust, "Range").nameLong(), "Color Range");
  // The long name is optional: a record without one reports no value instead of repeating its
  // short name.
  EXPECT_FALSE(named(adjust, "Clarity").nameLong().has_value());
  EXPECT_TRUE(named(adjust, "Range").tutorialLink().has_value());
  EXPECT_FALSE(named(adjust, "Range").tutorialLinkKova().has_value());
  EXPECT_FALSE(named(adjust, "Target").tutorialLink().has_value());
  const auto mixerClassic = named(adjust, "Channel Mixer").tutorialLinkKova();
  // The list is a temporary, so the link is taken by value within this statement; keeping the
  // record's reference for later would risk a dangling one.
  const auto mixerKova =
      named(oZFeatureCatalogue::adjustFeatures(kovaEdition), "Channel Mixer").tutorialLinkKova();
  ASSERT_TRUE(mixerClassic && mixerKova);
  EXPECT_NE(*mixerClassic, *mixerKova);

  const auto effects = oZFeatureCatalogue::effectFeatures(classicEdition);
  const auto& lights = named(effects, "Lights");
  EXPECT_TRUE(lights.tutorialLink().has_value());
  // An optional without a value is unequal to any string, so this passes only if the record does
  // hold a Kova link, unlike Range above, which holds none.
  EXPECT_EQ(lights.tutorialLinkKova(), std::string());
  EXPECT_FALSE(named(effects, "Grain").tutorialLink().has_value());
  EXPECT_TRUE(named(effects, "Focus").tutorialLinkKova().has_value());
}

// The tool chooser and the tool pages show each record's icon: every
// record of every list, under every condition, names an icon that exists.
TEST(FeatureCatalogueTest, EveryRecordsIconIsAmongTheResources) {
  // The five functions must share one signature, since the braces deduce a single pointer type; a
  // list function with other parameters would not compile here.
  const auto lists = {&oZFeatureCatalogue::adjustFeatures, &oZFeatureCatalogue::distortFeatures,
                      &oZFeatureCatalogue::toolFeatures, &oZFeatureCatalogue::drawFeatures,
                      &oZFeatureCatalogue::effectFeatures};
  for (const Conditions conditions : {Conditions{}, Conditions{true, true, false},
                                      Conditions{true, false, true}, Conditions{true, true, true}}) {
    for (const auto list : lists) {
      const auto features = list(conditions);
      // Either an svg or a png satisfies the check. EXPECT lets the loop go on after a miss, so
      // one run reports the missing icons together, each with its record's name.
      for (const auto& feature : *features)
        EXPECT_TRUE(plat::Bundle::pathForResource(feature->icon(), "svg") ||
                    plat::Bundle::pathForResource(feature->icon(), "png"))
            << feature->name() << ": " << feature->icon();
    }
  }
}

}  // namespace
