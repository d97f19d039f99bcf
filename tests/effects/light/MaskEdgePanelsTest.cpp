// The mask-edge light effects' views and panels on a headless phone: what
// each view publishes, how often, and the group its release resets; the
// contour and glow panels' tabs, bubble texts and stop editors over their own
// groups; the outline's and spark's sliders and colour buttons.

#include <cmath>
#include <set>

#include "colortools/ColourToolFixture.h"
#include "effects/light/KPContourGlowSettings.h"
#include "effects/light/KPElectricSparkSettings.h"
#include "effects/light/KPMaskEdgeTools.h"
#include "effects/light/KPOutlineSettings.h"
#include "features/FeaturePanelScreenTest.h"
#include "features/KPToolView.h"
#include "features/oZFeatureClassRegistry.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/MenuItem.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

namespace {

using colourtest::store;

// The base set-up runs before the tools are installed, and the tests then reach the panels and
// views by name, as the app would, without building them directly.
class MaskEdgePanelsTest : public FeaturePanelScreenTest {
 protected:
  void SetUp() override {
    FeaturePanelScreenTest::SetUp();
    KPMaskEdgeTools::install();
  }

  // The default type is enough for tests that use just the common slider interface; a test that
  // needs the ramp, the stops or the colour button names the wider panel type. Callers check the
  // result before using it.
  template <class Panel = KPToolSettings>
  std::shared_ptr<Panel> showPanel(const std::string& name) {
    return showSettings<Panel>(name);
  }
};

}  // namespace

TEST_F(MaskEdgePanelsTest, EachViewPublishesItsKeysAtItsPaceAndItsReleaseResetsItsGroup) {
  // One view class with the keys it must publish, its shortest gap between passing changes, a
  // change that moves its group off the defaults, and the test that tells whether the group is
  // back there.
  struct Row {
    std::string stem;
    std::set<std::string> keys;
    double intervalMs;
    std::function<void()> change;
    std::function<bool()> isDefault;
  };
  const std::set<std::string> contourKeys{"contourThickness", "contourMargin",      "contourFade",
                                          "contourFill",      "contourNumOutlines", "paramID"};
  // The intervals are in milliseconds: 12.5 allows 80 dictionaries a second, 1000 / 60 allows 60.
  // Each change sets a value that the same row's isDefault reads, otherwise the release check at
  // the end would prove nothing.
  const std::vector<Row> rows{
      {"KPEdgeContour", contourKeys, 12.5, [] { store()->setEdgeContourFill(0.3f); },
       [] { return store()->edgeContourFill() == 1 && store()->edgeContourNumOfLines() == 0.2f; }},
      {"KPInnerGlow", contourKeys, 12.5, [] { store()->setInnerGlowFade(0.1f); },
       [] { return store()->innerGlowFade() == 0.8f; }},
      {"KPOutline",
       {"mustRender", "paramID"},
       1000.0 / 60,
       [] { store()->setOutlineThickness(70); },
       [] { return store()->outlineThickness() == 30; }},
      {"KPElectricSpark",
       {"electricSparkDistance", "electricSparkWidth", "electricSparkSpread", "electricSparkDistortion",
        "electricSparkDetails", "electricSparkSmoothen", "electricSparkFill", "paramID"},
       12.5,
       [] { store()->setElectricSparkSeed(0.1f); },
       [] { return store()->electricSparkSeed() == 0.5f; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stem);
    auto view = oZFeatureClassRegistry::makeView(row.stem + "View", {0, 0, 375, 500});
    ASSERT_TRUE(view);
    auto clock = std::make_shared<plat::VirtualClock>();
    // The virtual clock stands still until the test advances it, so the interval checks do not
    // depend on how fast the machine runs. It has to be in place before the first publish that is
    // timed.
    view->setClock(clock);
    // Empties whatever is already waiting, so that the next dictionary popped comes from the
    // publish below.
    while (view->popParams()) {
    }
    row.change();
    store()->setFinalChange(false);
    view->publishParams();
    const auto published = view->popParams();
    ASSERT_TRUE(published);
    EXPECT_EQ(keysOf(*published), row.keys);
    EXPECT_EQ(published->find("paramID")->asInt(), 1) << "the first dictionary is number 1";
    // Stops 0.2 ms short of the interval, for example at 12.3 ms of 12.5; the clock counts in
    // seconds, hence the division.
    clock->advance((row.intervalMs - 0.2) / 1000);
    view->publishParams();
    EXPECT_FALSE(view->popParams()) << "a passing change inside the interval is dropped";
    // The clock has not moved since the dropped change, so this dictionary can get out just
    // because the change is final.
    store()->setFinalChange(true);
    view->publishParams();
    EXPECT_TRUE(view->popParams()) << "a final change always goes out";
    store()->setFinalChange(false);
    // Counted from the final publish, this passes a whole interval plus 0.2 ms, so the change is
    // due even if that publish restarted the wait.
    clock->advance((row.intervalMs + 0.2) / 1000);
    view->publishParams();
    EXPECT_TRUE(view->popParams()) << "after the interval a passing change goes out";
    // Confirms that the group is still off its defaults just before the release; without this the
    // check after the reset could pass on a group that never changed.
    EXPECT_FALSE(row.isDefault());
    // Drops the test's own reference, on which the view is destroyed; the reset has to come from
    // that release, as nothing else here touches the store.
    view.reset();
    EXPECT_TRUE(row.isDefault()) << "the release resets the group";
  }
}

// Both panels over their own group: six tabs; each slider tab reads and
// writes its value; "Count" shows the line count, the others nothing.
TEST_F(MaskEdgePanelsTest, TheContourAndGlowSliderTabsWriteTheirOwnGroup) {
  // The getters must stand in tab order, because the loop reads tab n from stored[n - 1]; tab 0 is
  // the ramp and has no entry.
  struct Row {
    std::string panel;
    std::vector<std::function<float()>> stored;  // thickness, fade, count, margin, fill
  };
  const std::vector<Row> rows{
      {"KPEdgeContourSettings",
       {[] { return store()->edgeContourThickness(); }, [] { return store()->edgeContourFade(); },
        [] { return store()->edgeContourNumOfLines(); }, [] { return store()->edgeContourMargin(); },
        [] { return store()->edgeContourFill(); }}},
      {"KPInnerGlowSettings",
       {[] { return store()->innerGlowThickness(); }, [] { return store()->innerGlowFade(); },
        [] { return store()->innerGlowNumOfLines(); }, [] { return store()->innerGlowMargin(); },
        [] { return store()->innerGlowFill(); }}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.panel);
    auto panel = showPanel<KPContourGlowSettings>(row.panel);
    ASSERT_TRUE(panel);
    EXPECT_EQ(*panel->getSettingNames(),
              (std::vector<std::string>{"Gradient", "Thickness", "Fade", "Count", "Margin", "Fill"}));
    EXPECT_EQ(panel->sliderView()->alpha(), 0) << "the ramp tab hides the slider";
    // For each tab the slider is first compared with the untouched store value and then dragged,
    // so reading and writing are checked apart.
    for (int64_t tab = 1; tab <= 5; ++tab) {
      panel->selectCategory(tab);
      auto& slider = *panel->sliderView();
      EXPECT_EQ(slider.alpha(), 1);
      EXPECT_EQ(panel->gradientPreview()->alpha(), 0) << "the slider tabs hide the ramp";
      EXPECT_FLOAT_EQ(slider.value(), row.stored[size_t(tab - 1)]()) << tab;
      EXPECT_EQ(slider.scale(), tab == KPContourGlowSettings::kCount ? 20 : 100);
      // Each tab gets its own value, from 0.05 on tab 1 to 0.25 on tab 5, so a tab wired to
      // another tab's field would leave its own getter with the wrong number.
      colourtest::dragSlider(*panel, 0.05f * float(tab));
      EXPECT_FLOAT_EQ(row.stored[size_t(tab - 1)](), 0.05f * float(tab)) << tab;
      EXPECT_EQ(*panel->sliderFormatValue(slider, 0.6f), tab == KPContourGlowSettings::kCount ? "12" : "");
    }
    // The expected texts agree with 1 + 19 * value: 0 gives 1, 1 gives 20, and 0.2 gives 4.8,
    // which rounds to 5 here while the filter's block takes 4.
    EXPECT_EQ(KPContourGlowSettings::lineCountText(0), "1");
    EXPECT_EQ(KPContourGlowSettings::lineCountText(0.2f), "5")
        << "the panel rounds what the filter truncates";
    EXPECT_EQ(KPContourGlowSettings::lineCountText(1), "20");
    EXPECT_EQ(host->calls.back(), "changed:1");
    panel->view()->removeFromSuperview();
  }
  EXPECT_FLOAT_EQ(store()->edgeContourFade(), 0.1f) << "the glow panel left the contour group alone";
}

// The stop editor over the glow group: taps add stops in the ramp's colour,
// refused within 0.1 of another; the picker recolours; a long press offers
// Edit (and Delete on inner stops); the ramp becomes the group's image after
// every change, and the contour group keeps its defaults.
TEST_F(MaskEdgePanelsTest, TheGlowStopEditorEditsTheGlowGroupsStops) {
  auto panel = showPanel<KPContourGlowSettings>("KPInnerGlowSettings");
  ASSERT_TRUE(panel);
  ASSERT_TRUE(store()->innerGlowGradientImage()) << "the panel paints the ramp as it loads";
  EXPECT_EQ(panel->movingSliderIndex(), -1) << "no inner stop, none selected";
  EXPECT_EQ(panel->longPressRecognizer()->minimumPressDuration(), 0.6);
  EXPECT_EQ(panel->longPressRecognizer()->allowableMovement(), 5);
  // Points below are written as fractions of the ramp's width, so a stop's expected position is
  // simply that fraction.
  const double width = panel->gradientPreview()->bounds().size.width;
  // The pixels are copied before the first stop is added, since adding one repaints the ramp and
  // the expected colour is the one that was there beforehand.
  const auto ramp = testsupport::pixelsOf(store()->innerGlowGradientImage());
  panel->addControlAtPoint({0.3 * width, 4});
  ASSERT_EQ(*store()->innerGlowPositions(), (std::vector<float>{0.3f}));
  const auto& colors = *store()->innerGlowColors();
  // Colours hold four floats per stop, the two ends included, while positions list inner stops
  // alone: one inner stop makes 3 * 4 = 12 floats, and its red is at index 4.
  ASSERT_EQ(colors.size(), 12u);
  const auto& at = ramp[size_t(0.3 * double(ramp.size()))];
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(colors[4 + c], at[c] / 255.0, 1e-6) << "the ramp's colour there";
  // 0.35 lies 0.05 from the stop at 0.3 and is turned away; 0.45 further down lies 0.15 from it
  // and is taken.
  panel->addControlAtPoint({0.35 * width, 4});
  EXPECT_EQ(store()->innerGlowPositions()->size(), 1u) << "within 0.1: refused";
  panel->addControlAtPoint({0.45 * width, 4});
  EXPECT_EQ(*store()->innerGlowPositions(), (std::vector<float>{0.3f, 0.45f}));
  // The height of -8 is off the ramp, yet the stop at 0.3 is still found, so the horizontal
  // position decides which stop is edited.
  panel->editColorForPoint({0.3 * width, -8});
  ASSERT_TRUE(panel->colorPicker());
  panel->colorPickerColorChanged(oZRGBAColor{{250, 200, 10, 255}});
  EXPECT_FLOAT_EQ((*store()->innerGlowColors())[4], 250 / 255.0f);
  EXPECT_EQ(host->calls.back(), "changing:1");
  panel->colorPickerClosed();
  driver->advance(0.3);
  auto& menu = plat::ui::MenuController::sharedMenuController();
  const auto bar = panel->gradientPreview();
  // The finger goes down in window coordinates, so the point is converted from the ramp's own; it
  // rests on the stop at 0.45.
  const int finger = driver->touchDown(bar->convertPointToView({0.45 * width, 4}, nullptr));
  // Half a second is below the 0.6 s minimum, and the 0.2 s added next brings the hold to 0.7 s,
  // past it.
  driver->advance(0.5);
  EXPECT_FALSE(menu.isMenuVisible()) << "not yet at 0.5 s";
  driver->advance(0.2);
  driver->touchUp(finger);
  ASSERT_TRUE(menu.isMenuVisible()) << "a press held 0.6 s opens the stop's menu";
  EXPECT_EQ(menu.menuItems().size(), 2u);
  menu.hideMenu();
  panel->showContextMenuAtPoint({width, 4});
  ASSERT_EQ(menu.menuItems().size(), 1u) << "an end offers Edit only";
  menu.hideMenu();
  // Opens the menu directly on the inner stop and runs Delete through its action, without a tap on
  // the item. Just the stop at 0.45 may go: the one at 0.3 stays, with 8 floats for the ends and 4
  // for itself.
  panel->showContextMenuAtPoint({0.45 * width, 4});
  ASSERT_EQ(menu.menuItems().size(), 2u);
  EXPECT_EQ(menu.menuItems()[1].title, "Delete");
  menu.menuItems()[1].action();
  menu.hideMenu();
  driver->advance(0.5);
  EXPECT_EQ(*store()->innerGlowPositions(), (std::vector<float>{0.3f}));
  EXPECT_EQ(store()->innerGlowColors()->size(), 8u + 4u);
  EXPECT_TRUE(store()->edgeContourPositions()->empty());
  EXPECT_FALSE(store()->edgeContourGradientImage()) << "the contour group is untouched";
}

TEST_F(MaskEdgePanelsTest, TheOutlineAndSparkSlidersMapTheirStoreValues) {
  struct Row {
    std::string panel;
    int64_t tab;
    std::string label;
    std::function<void(float)> set;
    std::function<float()> stored;
    // Slider value shown for a stored value, and stored for a slider value.
    std::function<float(float)> shown;
    // Undoes shown: a thickness slider at 0.75 stores 75, and a Refine slider at 0.75 stores 0.25
    // because that tab runs backwards.
    std::function<float(float)> written;
    // The number shown to the user is scale * (value + bias); rows that leave these out expect a
    // plain 0 to 100 reading.
    float scale = 100, bias = 0;
  };
  const auto same = [](float v) { return v; };
  const std::vector<Row> rows{
      {"KPOutlineSettings", 0, "Thickness", [](float v) { store()->setOutlineThickness(v); },
       [] { return store()->outlineThickness(); }, [](float v) { return v / 100; },
       [](float v) { return v * 100; }},
      {"KPOutlineSettings", 1, "Glow", [](float v) { store()->setOutlineGlow(v); },
       [] { return store()->outlineGlow(); }, same, same},
      {"KPElectricSparkSettings", 0, "Glow", [](float v) { store()->setElectricSparkSpread(v); },
       [] { return store()->electricSparkSpread(); }, same, same},
      {"KPElectricSparkSettings", 2, "Margin", [](float v) { store()->setElectricSparkDistance(v); },
       [] { return store()->electricSparkDistance(); }, same, same, 200, -0.5f},
      {"KPElectricSparkSettings", 6, "Refine", [](float v) { store()->setElectricSparkSmoothen(v); },
       [] { return store()->electricSparkSmoothen(); }, [](float v) { return 1 - v; },
       [](float v) { return 1 - v; }},
      {"KPElectricSparkSettings", 7, "Seed", [](float v) { store()->setElectricSparkSeed(v); },
       [] { return store()->electricSparkSeed(); }, same, same},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.panel + " " + row.label);
    auto panel = showPanel(row.panel);
    ASSERT_TRUE(panel);
    EXPECT_EQ((*panel->getSettingNames())[size_t(row.tab)], row.label);
    // The value is stored after the panel is up and before the tab is chosen, so the slider must
    // read the store on selection. For the outline's thickness 0.25 shows as 0.0025.
    row.set(0.25f);
    panel->selectCategory(row.tab);
    const auto& slider = *panel->sliderView();
    EXPECT_FLOAT_EQ(slider.value(), row.shown(0.25f));
    EXPECT_EQ(slider.scale(), row.scale);
    EXPECT_EQ(slider.bias(), row.bias);
    colourtest::dragSlider(*panel, 0.75f);
    EXPECT_FLOAT_EQ(row.stored(), row.written(0.75f));
    EXPECT_EQ(host->calls.back(), "changed:1");
    panel->view()->removeFromSuperview();
  }
  // The rows above left dragged values in the spark group, so it is reset before its default is
  // read. 80 = 200 * (value - 0.5) means a stored margin of 0.9.
  store()->resetElectricSpark();
  auto spark = showPanel("KPElectricSparkSettings");
  spark->selectCategory(2);
  EXPECT_FLOAT_EQ(spark->sliderView()->scale() * (spark->sliderView()->value() + spark->sliderView()->bias()),
                  80)
      << "Margin shows 80 at the default";
}

// The colour buttons show the store's colour and its inverse; a picked
// colour is stored opaque, passing then final.
TEST_F(MaskEdgePanelsTest, TheOutlineAndSparkColourButtonsPickTheirColour) {
  struct Row {
    std::string panel;
    std::function<plat::graphics::Color()> stored;
  };
  for (const auto& row :
       std::vector<Row>{{"KPOutlineSettings", [] { return store()->outlineColor(); }},
                        {"KPElectricSparkSettings", [] { return store()->electricSparkColor(); }}}) {
    SCOPED_TRACE(row.panel);
    // The whole list of calls is compared below, so calls left from the previous panel must go
    // first.
    host->calls.clear();
    auto panel = showPanel<KPColorSliderSettings>(row.panel);
    ASSERT_TRUE(panel);
    const auto button = panel->colorButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->backgroundColor(), row.stored().withAlpha(1));
    screenshot("mask_edge_" + row.panel + "_colour_button");
    panel->color();
    ASSERT_TRUE(panel->colorPicker());
    panel->colorPickerColorChanging(oZRGBAColor{{10, 20, 30, 255}});
    // The picked alpha is 40, unlike the 255 of the passing colour, so an alpha taken over from
    // the picker would show in the check for 1.
    panel->colorPickerColorChanged(oZRGBAColor{{200, 100, 50, 40}});
    EXPECT_DOUBLE_EQ(row.stored().red, 200 / 255.0);
    EXPECT_DOUBLE_EQ(row.stored().alpha, 1) << "stored opaque";
    EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:1"}));
    // The picker is closed and given time to go before its panel is removed, so the next row
    // starts on a clear screen.
    panel->colorPickerClosed();
    driver->advance(0.3);
    panel->view()->removeFromSuperview();
  }
}
