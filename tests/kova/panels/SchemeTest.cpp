/*
 * Checks the helpers the panels draw on: scheme fonts, named colours, point scaling and closures
 * attached to buttons. Font and colour checks run inside logLinesOf, so a silent fallback shows up
 * as an unexpected log line even where the returned value looks right. The closure test needs a
 * real window and touches, so it borrows the panels' fixture, while the others call the functions
 * directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KovaPanelsTest.h"
#include "core/oZNamedColors.h"
#include "kova/panels/ClosureSleeve.h"
#include "kova/panels/PointScaling.h"
#include "kova/panels/SchemeColors.h"
#include "kova/panels/SchemeFont.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/FontStandIns.h"
#include "platform/ui/Button.h"
#include "support/Reports.h"
#include "support/SourceTree.h"

namespace {

using plat::graphics::Color;
using plat::graphics::Font;

// Log lines written while `action` runs.
std::vector<std::string> logLinesOf(const std::function<void()>& action) {
  // The sink writes into this local vector, so it is replaced by an empty one before the function
  // returns.
  std::vector<std::string> lines;
  plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
  action();
  plat::setLogSink({});
  return lines;
}

// The face a name resolves to: itself when shipped, else its stand-in.
std::string expectedFace(std::string_view name) {
  return plat::graphics::standInForFontName(name).value_or(std::string(name));
}

// The editor's start step adds the shipped fonts; so does each test here.
class SchemeFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::graphics::FontRegistry::addResourceFonts(testsupport::sourcePath("resources")));
  }
};

TEST_F(SchemeFontTest, EightStylesOfTwoFamiliesResolveThroughTheStandIns) {
  struct Row {
    int raw;
    KPSchemeStyle style;
    const char* scheme;
    const char* fixed;
  };
  const Row rows[] = {
      {0, KPSchemeStyle::light, "Poppins-Light", "OpenSans-Light"},
      {1, KPSchemeStyle::regular, "Poppins-Regular", "OpenSans-Regular"},
      {2, KPSchemeStyle::medium, "Poppins-Medium", "OpenSans-Medium"},
      {3, KPSchemeStyle::bold, "Poppins-Bold", "OpenSans-Bold"},
      {4, KPSchemeStyle::lightItalic, "Poppins-LightItalic", "OpenSans-LightItalic"},
      {5, KPSchemeStyle::italic, "Poppins-Italic", "OpenSans-Italic"},
      {6, KPSchemeStyle::mediumItalic, "Poppins-MediumItalic", "OpenSans-MediumItalic"},
      {7, KPSchemeStyle::boldItalic, "Poppins-BoldItalic", "OpenSans-BoldItalic"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.raw);
    // Stops the test on a wrong mapping, since the calls below pass the raw number and would then
    // check another style.
    ASSERT_EQ(schemeStyleFromRawValue(row.raw), row.style);
    EXPECT_EQ(schemeFaceName(row.style), row.scheme);
    EXPECT_EQ(fixedFaceName(row.style), row.fixed);
    const auto lines = logLinesOf([&] {
      const Font scheme = schemeFontOfSizeStyle(17, row.raw);
      EXPECT_EQ(scheme.postScriptName(), expectedFace(row.scheme));
      EXPECT_EQ(scheme.pointSize(), 17);
      const Font fixed = fixedFontOfSizeStyle(11, row.raw);
      EXPECT_EQ(fixed.postScriptName(), expectedFace(row.fixed));
      EXPECT_EQ(fixed.pointSize(), 11);
      // Size 9 instead of 17 or 11 shows that the face depends on the style alone, and that the
      // enum and raw-number forms agree.
      EXPECT_EQ(schemeFont(9, row.style).postScriptName(), scheme.postScriptName());
      EXPECT_EQ(fixedFont(9, row.style).postScriptName(), fixed.postScriptName());
    });
    EXPECT_TRUE(lines.empty()) << "every face or its stand-in is shipped";
  }
  EXPECT_EQ(schemeFontOfSizeStyle(12, 5).postScriptName(), "Poppins-Italic");
  EXPECT_EQ(schemeFont(12).postScriptName(), schemeFont(12, KPSchemeStyle::regular).postScriptName());
  EXPECT_EQ(fixedFont(12, KPSchemeStyle::mediumItalic).postScriptName(),
            expectedFace("OpenSans-MediumItalic"));
}

TEST_F(SchemeFontTest, RawValuesOutsideTheEightGiveNoStyleAndAreReportedWhenUsedAsOne) {
  // -1 and 8 lie just outside the valid range of 0 to 7.
  for (const int raw : {-1, 8, 100}) EXPECT_FALSE(schemeStyleFromRawValue(raw)) << raw;
  // Has to exist before the bad calls below, each of which must give one report under its own
  // function's name. The scheme font then falls back to the regular style.
  testsupport::ExpectedReports reports;
  const Font font = schemeFontOfSizeStyle(14, 8);
  EXPECT_EQ(reports.takeInvariant("schemeFontOfSizeStyle"), 1);
  EXPECT_EQ(font.postScriptName(), schemeFont(14, KPSchemeStyle::regular).postScriptName());
  fixedFontOfSizeStyle(14, -1);
  EXPECT_EQ(reports.takeInvariant("fixedFontOfSizeStyle"), 1);
}

TEST(SchemeColorsTest, TheTenGettersReadTheirNamedColoursAndAMissingNameFallsBackWithALogLine) {
  // Pairs each getter with its stored name, since the two can differ: textPrimaryColor1 reads
  // "textPrimaryColor-1", a hyphen not being allowed in a C++ identifier.
  struct Row {
    Color (*getter)();
    const char* name;
  };
  const Row rows[] = {
      {schemeColorPrimary, "schemeColorPrimary"},  {schemeColorDark, "schemeColorDark"},
      {schemeColorLight, "schemeColorLight"},      {textPrimaryColor, "textPrimaryColor"},
      {textPrimaryColor1, "textPrimaryColor-1"},   {textPrimaryColorDark1, "textPrimaryColorDark-1"},
      {backgroundDark, "backgroundDark"},          {backgroundLight, "backgroundLight"},
      {backgroundLighter2, "backgroundLighter-2"}, {backgroundLighter, "backgroundLighter"},
  };
  const auto lines = logLinesOf([&] {
    for (const auto& row : rows) {
      const auto stored = oZNamedColor(row.name);
      // A failure here leaves only the lambda, so logLinesOf still resets the sink.
      ASSERT_TRUE(stored) << row.name;
      EXPECT_EQ(row.getter(), *stored) << row.name;
    }
  });
  EXPECT_TRUE(lines.empty());

  // Declared outside because the action returns nothing. A missing name gives opaque mid-grey and
  // one log line that contains the name.
  Color missing;
  const auto missingLines = logLinesOf([&] { missing = namedAssetColor("noSuchSchemeColour"); });
  EXPECT_EQ(missing, (Color{0.5, 0.5, 0.5, 1}));
  // Must hold before the first line is read below.
  ASSERT_EQ(missingLines.size(), 1u);
  EXPECT_NE(missingLines[0].find("noSuchSchemeColour"), std::string::npos);
}

// 50 / 200 is 0.25 and 40 / 50 is 0.8; the unequal sides would expose swapped axes.
TEST(PointScalingTest, NormalizedAndScaledAreInverse) {
  const plat::Size size{200, 50};
  EXPECT_EQ(normalized({50, 40}, size), (plat::Point{0.25, 0.8}));
  EXPECT_EQ(scaled({0.25, 0.8}, size), (plat::Point{50, 40}));
}

using ClosureTest = kovatest::KovaPanelsTest;

// Follows the closures from attaching to destruction, using a shared token to see when they are
// freed.
TEST_F(ClosureTest, TwoClosuresOnOneButtonBothRunOnATapAndGoWithTheButton) {
  auto button =
      plat::ui::View::make<plat::ui::Button>(plat::ui::ButtonType::Custom, plat::Rect{100, 200, 120, 60});
  host->view()->addSubview(button);
  std::vector<std::string> ran;
  // After the reset below, the copies captured by the first two closures are the only owners, so
  // the weak pointer expires exactly when both are destroyed.
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> watched = token;
  addAction(*button, [&ran, token] { ran.emplace_back("first"); });
  addAction(*button, [&ran, token] { ran.emplace_back("second"); });
  addAction(
      *button, [&ran] { ran.emplace_back("down"); }, plat::ui::ControlEventTouchDown);
  token.reset();
  EXPECT_FALSE(watched.expired()) << "the button keeps its closures";

  // This is the button's centre: 100 + 60 and 200 + 30. Only the touch-down closure may run until
  // the finger lifts.
  const int finger = driver->touchDown({160, 230});
  EXPECT_EQ(ran, std::vector<std::string>{"down"}) << "touch up inside is the default";
  driver->touchUp(finger);
  EXPECT_EQ(ran, (std::vector<std::string>{"down", "first", "second"}));
  driver->tapView(*button);
  // Each full tap runs all three closures, so two taps make six entries.
  EXPECT_EQ(ran.size(), 6u) << "they stay attached";

  // Both the superview and the local pointer own the button, so both must let go before it is
  // destroyed.
  button->removeFromSuperview();
  button.reset();
  EXPECT_TRUE(watched.expired()) << "the closures go with the button";
}

}  // namespace
