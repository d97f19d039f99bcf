// The stylise effects' views and panels on a headless phone: what each view
// publishes and the group its release resets; the slider panels and the
// reflector's mapping; the colour panels' picker (final changes reach the
// filter even inside the publish throttle); the gradient panel's stop editor
// and its Blend thumbnails (a later opening drops an earlier run's pictures).

#include <set>

#include "colortools/ColourToolFixture.h"
#include "effects/stylise/KPColorSliderSettings.h"
#include "effects/stylise/KPGradientBlendIcons.h"
#include "effects/stylise/KPLinearGradientSettings.h"
#include "effects/stylise/KPRadialGradientView.h"
#include "effects/stylise/KPStyliseTools.h"
#include "features/FeaturePanelScreenTest.h"
#include "features/KPToolView.h"
#include "features/oZFeatureClassRegistry.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/MenuItem.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

namespace {

using colourtest::store;

// Installs the stylise tools after the base class has set up, so that the tests can make views and
// panels by their class names.
class StylisePanelsTest : public FeaturePanelScreenTest {
 protected:
  void SetUp() override {
    FeaturePanelScreenTest::SetUp();
    KPStyliseTools::install();
  }

  template <class Panel = KPToolSettings>
  std::shared_ptr<Panel> showPanel(const std::string& name) {
    return showSettings<Panel>(name);
  }
};

}  // namespace

TEST_F(StylisePanelsTest, EachViewPublishesItsKeysAndItsReleaseResetsItsGroup) {
  // Each row gives the view's name, the keys it publishes, a change that moves its group away from
  // neutral, and a check that the group is back. For the linear gradient, the added 0.8 makes two
  // inner stops, and the reset must return to one.
  const std::vector<PublishingView> rows{
      {"KPGrain",
       {"graintStrength", "paramID"},
       [] { store()->setGrainStrength(0.9f); },
       [] { return store()->grainStrength() == 0.5f; }},
      {"KPThreshold",
       {"thresholdValue", "paramID"},
       [] { store()->setThresholdValue(0.9f); },
       [] { return store()->thresholdValue() == 0.5f; }},
      {"KPPosterize",
       {"posterizeLevels", "paramID"},
       [] { store()->setPosterizeLevels(0.9f); },
       [] { return store()->posterizeLevels() == 0.5f; }},
      {"KPGlitch",
       {"glitchPixelDistort", "glitchColorDistortX", "glitchColorDistortY", "glitchIndex", "paramID"},
       [] { store()->setGlitchIndex(9); },
       [] { return store()->glitchIndex() == 0; }},
      {"KPFrame",
       {"frameColor1", "frameColor2", "frameColor1Width", "frameColor2Width", "paramID"},
       [] { store()->setFrameColor2Width(0.3); },
       [] { return store()->frameColor2Width() == 0.07; }},
      {"KPColorFill",
       {"mustRender", "paramID"},
       [] { store()->setColorFillAmount(0.9); },
       [] { return store()->colorFillAmount() == 0.5; }},
      {"KPLinearGradient",
       {"gradientLAlpha", "gradientLBlendMode", "gradientLPoint1X", "gradientLPoint1Y", "gradientLPoint2X",
        "gradientLPoint2Y", "gradientLAspect", "mustRender", "paramID"},
       [] { store()->gradientPositions()->push_back(0.8f); },
       [] { return store()->gradientPositions()->size() == 1; }},
      {"KPRadialGradient",
       {"gradientRAlpha", "gradientRBlendMode", "gradientRCenterX", "gradientRCenterY", "gradientRSizeX",
        "gradientRSizeY", "gradientRAngle", "gradientRAspect", "mustRender", "paramID"},
       [] { store()->setGradientEllipseAngle(1); },
       [] { return store()->gradientEllipseAngle() == 0; }},
  };
  for (const auto& row : rows) expectPublishesAndResets(row);
  // The order matters: making a radial view marks the store as an ellipse, and making the linear
  // one afterwards has to clear that mark while the radial view still exists.
  auto radial = oZFeatureClassRegistry::makeView("KPRadialGradientView", {0, 0, 375, 500});
  EXPECT_TRUE(store()->gradientIsEllipse());
  auto linear = oZFeatureClassRegistry::makeView("KPLinearGradientView", {0, 0, 375, 500});
  EXPECT_FALSE(store()->gradientIsEllipse()) << "the last view made marks the store";
}

TEST_F(StylisePanelsTest, SliderPanelsAndTheReflectorMapTheirStoreValues) {
  struct Row {
    std::string name;
    int64_t section;
    std::string label;
    std::function<void(float)> set;
    std::function<float()> stored;
    // Slider value shown for a stored value, and stored for a slider value.
    std::function<float(float)> map = [](float v) { return v; };
  };
  // Only the reflector's opacity is not passed straight through, since the store holds
  // transparency: a stored 0.25 shows as 0.75, and a slider at 0.9 stores 0.1. As 1 - v is its own
  // inverse, one function serves both directions.
  const std::vector<Row> rows{
      {"KPGrainSettings", 0, "Strength", [](float v) { store()->setGrainStrength(v); },
       [] { return store()->grainStrength(); }},
      {"KPThresholdSettings", 0, "Threshold", [](float v) { store()->setThresholdValue(v); },
       [] { return store()->thresholdValue(); }},
      {"KPPosterizeSettings", 0, "Levels", [](float v) { store()->setPosterizeLevels(v); },
       [] { return store()->posterizeLevels(); }},
      {"KPReflectorSettings", 0, "Amount", [](float v) { store()->setReflectorAmount(v); },
       [] { return float(store()->reflectorAmount()); }},
      {"KPReflectorSettings", 1, "Opacity", [](float v) { store()->setReflectorTransparency(v); },
       [] { return float(store()->reflectorTransparency()); }, [](float v) { return 1 - v; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name + " " + row.label);
    auto panel = showPanel(row.name);
    ASSERT_TRUE(panel);
    EXPECT_EQ((*panel->getSettingNames())[size_t(row.section)], row.label);
    // The store is changed before the category is selected, so the slider can only show the right
    // value if selecting reads the store again.
    row.set(0.25f);
    panel->selectCategory(row.section);
    EXPECT_FLOAT_EQ(panel->sliderView()->value(), row.map(0.25f));
    colourtest::dragSlider(*panel, 0.9f);
    EXPECT_FLOAT_EQ(row.stored(), row.map(0.9f));
    EXPECT_EQ(host->calls.back(), "changed:1") << "the release is a final change";
    // Takes the panel off the screen before the next row shows its own.
    panel->view()->removeFromSuperview();
  }
}

// A picked colour reaches the filter at once when it is final: NO while the
// picker moves, YES when it is chosen, so the throttled view still publishes
// it within the interval.
TEST_F(StylisePanelsTest, ThePickedColourIsAFinalChangeThatTheThrottleLetsThrough) {
  for (const std::string stem : {"KPFrame", "KPColorFill"}) {
    SCOPED_TRACE(stem);
    // Both panels report to the same host, and the full list of calls is compared below, so the
    // first panel's calls must not remain.
    host->calls.clear();
    auto panel = showPanel<KPColorSliderSettings>(stem + "Settings");
    ASSERT_TRUE(panel);
    auto view = oZFeatureClassRegistry::makeView(stem + "View", {0, 0, 375, 500});
    // This clock is not advanced anywhere in the test, so the three publishes below happen at the
    // same instant and the second and third fall inside the throttle interval.
    auto clock = std::make_shared<plat::VirtualClock>();
    view->setClock(clock);
    // Takes out whatever the view published while it was being made; otherwise the first check
    // below could pass on an old entry.
    while (view->popParams()) {
    }
    panel->color();
    const auto picker = panel->colorPicker();
    ASSERT_TRUE(picker);
    panel->color();
    EXPECT_EQ(panel->colorPicker(), picker) << "no second picker while one is open";
    panel->colorPickerColorChanging(oZRGBAColor{{10, 20, 30, 255}});
    view->publishParams();
    EXPECT_TRUE(view->popParams()) << "the first change goes out";
    panel->colorPickerColorChanging(oZRGBAColor{{40, 50, 60, 255}});
    view->publishParams();
    EXPECT_FALSE(view->popParams()) << "a passing change inside the interval is throttled";
    // The alpha of 40 is there to be ignored: the panel must keep the colour but store it opaque.
    panel->colorPickerColorChanged(oZRGBAColor{{200, 100, 50, 40}});
    view->publishParams();
    EXPECT_TRUE(view->popParams()) << "the final colour is published at once";
    // The number is the final flag: 0 for the two passing colours, 1 for the chosen one. It is
    // what lets the last publish through the throttle.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changing:0", "changed:1"}));
    const auto colour = panel->sectionColor();
    EXPECT_DOUBLE_EQ(colour.red, 200 / 255.0);
    EXPECT_DOUBLE_EQ(colour.alpha, 1) << "stored opaque";
    screenshot("stylise_" + stem + "_picker");
    panel->colorPickerClosed();
    driver->advance(0.3);
    EXPECT_FALSE(panel->colorPicker());
    view.reset();
    panel->view()->removeFromSuperview();
  }
}

TEST_F(StylisePanelsTest, TheFramePanelsCategoriesShowTheirOwnWidthAndColour) {
  auto frame = showPanel<KPColorSliderSettings>("KPFrameSettings");
  ASSERT_TRUE(frame);
  // The two widths differ from each other, so a category showing the other one's value would be
  // noticed.
  store()->setFrameColor1Width(0.2);
  store()->setFrameColor2Width(0.6);
  frame->selectCategory(0);
  EXPECT_FLOAT_EQ(frame->sliderView()->value(), 0.2f);
  EXPECT_EQ(frame->sectionColor().red, 1) << "white inside";
  frame->selectCategory(1);
  EXPECT_FLOAT_EQ(frame->sliderView()->value(), 0.6f);
  EXPECT_EQ(frame->sectionColor().red, 0) << "black outside";
  // An exact comparison on purpose: had switching written the slider's float back, 0.2f would
  // differ from the double 0.2.
  EXPECT_EQ(store()->frameColor1Width(), 0.2) << "switching changes neither";
}

// The stop editor over the store: the default three stops with the middle
// one selected, adds near a stop refused, a drag past the bar held at its
// end, a colour written to its stop, deleting the one inner stop, and the
// ramp made the store's image after each change.
TEST_F(StylisePanelsTest, TheGradientStopEditorEditsTheStoresStops) {
  auto gradient = showPanel<KPLinearGradientSettings>("KPLinearGradientSettings");
  ASSERT_TRUE(gradient);
  EXPECT_EQ((*gradient->getSettingNames()), (std::vector<std::string>{"Colors", "Opacity", "Blend"}));
  // The index counts inner stops only. With the default three stops the middle one is 0, and -1
  // means that none is selected.
  EXPECT_EQ(gradient->movingSliderIndex(), 0) << "the middle stop starts selected";
  ASSERT_TRUE(store()->gradientImage()) << "the panel makes the ramp as it loads";
  screenshot("stylise_gradient_colors");
  const double width = gradient->gradientPreview()->bounds().size.width;

  // The point is at 0.45 of the bar, only 0.05 from the stop at 0.5, so the list keeps its single
  // entry.
  gradient->addControlAtPoint({0.45 * width, 4});
  EXPECT_EQ(store()->gradientPositions()->size(), 1u) << "0.05 from a stop: refused";
  const auto rampBefore = store()->gradientImage();
  // At 0.3 the point is 0.2 from the nearest stop and is accepted. It goes in ahead of 0.5,
  // because the positions are kept in ascending order.
  gradient->addControlAtPoint({0.3 * width, 4});
  ASSERT_EQ(*store()->gradientPositions(), (std::vector<float>{0.3f, 0.5f}));
  EXPECT_EQ(gradient->movingSliderIndex(), 0) << "the new stop is selected";
  EXPECT_NE(store()->gradientImage(), rampBefore) << "a new ramp";
  const auto& colors = *store()->gradientColors();
  // Four floats for each of four stops. The two ends have colours here but do not appear in the
  // positions, which list inner stops only.
  ASSERT_EQ(colors.size(), 16u);
  // Index 5 is the green of the second stop, whose components start at 4, and that is the stop
  // just added at 0.3.
  EXPECT_GT(colors[5], 0.1f) << "the new stop takes the ramp's colour there (some green)";

  // Dragged far past the right end: held at 1, not stored outside.
  const auto bar = gradient->gradientPreview();
  // Converting to a nil view gives window coordinates, which is what the touch driver is fed with
  // below.
  const plat::Point from = bar->convertPointToView({0.3 * width, 4}, nullptr);
  const int finger = driver->touchDown(from);
  // The twelve moves add up to 360 points, carrying the stop past its neighbour at 0.5 and beyond
  // the bar. It must end as the last position, at exactly 1.
  for (int i = 1; i <= 12; ++i) driver->touchMove(finger, {from.x + 30.0 * i, from.y});
  driver->touchUp(finger);
  EXPECT_EQ(store()->gradientPositions()->back(), 1.0f);

  // x 0 picks the left end stop, whose colour can be edited although the stop has no entry in the
  // positions.
  gradient->editColorForPoint({0, -8});
  gradient->colorPickerColorChanged(oZRGBAColor{{255, 0, 128, 255}});
  EXPECT_EQ((*store()->gradientColors())[0], 1.0f) << "the left end's red";
  // Unlike the frame and fill panels, which report a chosen colour as "changed", this one reports
  // "changing", but still with the final flag set.
  EXPECT_EQ(host->calls.back(), "changing:1");
  gradient->colorPickerClosed();
  driver->advance(0.3);
}

TEST_F(StylisePanelsTest, DeletingTheOnlyInnerStopLeavesATwoColourRamp) {
  auto gradient = showPanel<KPLinearGradientSettings>("KPLinearGradientSettings");
  ASSERT_TRUE(gradient);
  const double width = gradient->gradientPreview()->bounds().size.width;
  auto& menu = plat::ui::MenuController::sharedMenuController();
  // The ends cannot be deleted, so that the ramp keeps at least two colours; their menu therefore
  // has a single item.
  gradient->showContextMenuAtPoint({0, 4});
  ASSERT_EQ(menu.menuItems().size(), 1u) << "an end stop offers Edit only";
  EXPECT_EQ(menu.menuItems()[0].title, "Edit");
  menu.hideMenu();
  gradient->showContextMenuAtPoint({0.5 * width, 4});
  ASSERT_EQ(menu.menuItems().size(), 2u);
  // The second item deletes the stop. Its action is called directly, without a tap on the menu.
  menu.menuItems()[1].action();
  menu.hideMenu();
  driver->advance(0.5);
  EXPECT_TRUE(store()->gradientPositions()->empty());
  // Two end stops with four components each remain, and with no inner stop left the selection has
  // to fall to -1.
  EXPECT_EQ(store()->gradientColors()->size(), 8u);
  EXPECT_EQ(gradient->movingSliderIndex(), -1);
  EXPECT_EQ(gradient->longPressRecognizer()->minimumPressDuration(),
            KPLinearGradientSettings::kLongPressDuration);
}

// Two Blend openings in a row: only the second's thumbnails arrive, one per
// mode, each under its own mode.
TEST_F(StylisePanelsTest, ALaterBlendOpeningDropsTheEarlierRunsThumbnails) {
  // The ramp is left unpainted because the checks look at the thumbnails' number, order and size,
  // not at their colours.
  oZImage ramp(256, 1);
  store()->setGradientImage(KPMetalImage::createWithImage(ramp));
  const auto layer = testsupport::paintedImage(256, 128, [](int x, int y) {
    return colourtest::Rgba{uint8_t(x), uint8_t(2 * y), 90, 255};
  });
  auto icons = std::make_shared<KPGradientBlendIcons>();
  std::vector<int> first, second;
  icons->createIcons(layer, [&](int mode, const auto&) { first.push_back(mode); });
  // The second run starts before the driver has advanced, so the first has had no chance to
  // deliver and all its pictures must be dropped.
  icons->createIcons(layer, [&](int mode, const auto&) { second.push_back(mode); });
  // The empty block waits behind the work already queued in the background. The driver is advanced
  // only after that, so that the finished pictures can be handed over.
  oZAppData::getAppData()->backgroundQueue().sync([] {});
  driver->advance(0.1);
  EXPECT_TRUE(first.empty()) << "the overtaken run delivers nothing";
  std::vector<int> modes(KPGradientBlendIcons::kModeCount);
  for (int m = 0; m < KPGradientBlendIcons::kModeCount; ++m) modes[size_t(m)] = m;
  // Comparing with 0, 1, 2 and so on checks the order as well: the modes arrive ascending, with
  // none missing or delivered twice.
  EXPECT_EQ(second, modes);
  EXPECT_EQ(icons->numValidIcons(), KPGradientBlendIcons::kModeCount);
  const auto icon = icons->iconAt(3);
  ASSERT_TRUE(icon);
  // The layer is 256 by 128, so fitting it into the square icon makes the width the full side and
  // the height half of it.
  EXPECT_EQ(icon->width(), KPGradientBlendIcons::kIconSide) << "fitted into the icon side";
  EXPECT_EQ(icon->height(), KPGradientBlendIcons::kIconSide / 2);
}
