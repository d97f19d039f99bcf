// The colour tools' views and panels on a headless phone: what each view
// publishes, the store group each release resets, the panels' sections and
// sliders, the final callbacks (finalChange YES before the host hears), the
// extension panels and the colour picker; screenshots of each.

#include <numbers>
#include <set>

#include "adjust/KPAngleRangeView.h"
#include "colortools/ColourToolFixture.h"
#include "colortools/KPBalanceExtension.h"
#include "colortools/KPChannelMixerExtension.h"
#include "colortools/KPChannelMixerFilter.h"
#include "colortools/KPChannelMixerSettings.h"
#include "colortools/KPColorMapSettings.h"
#include "colortools/KPColorRangeExtension.h"
#include "colortools/KPColorTools.h"
#include "colortools/KPColorizeSettings.h"
#include "colortools/KPHistogramExtension.h"
#include "colortools/KPHistogramSettings.h"
#include "colortools/KPTemperatureSettings.h"
#include "features/FeaturePanelScreenTest.h"
#include "features/KPToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MenuController.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"
#include "uikit/oZTriSliderView.h"
#include "uikit/oZVSlider.h"

namespace {

using colourtest::store;

// These tests drive the colour tool panels by hand: a test writes the store or calls a panel's
// callback, then reads back the store, the panel's controls and the calls the host recorded. A
// release is expected as "changed:1" and a passing move as "changing:0", where the digit is the
// store's final-change flag at the time of the call. Because that flag stays as the last gesture
// left it, tests put it back to false and clear the host's list before the step they check. The
// panels come from showPanel, while views made without a panel are asked directly for the params
// they publish.
class ColourToolPanelsTest : public FeaturePanelScreenTest {
 protected:
  void SetUp() override {
    FeaturePanelScreenTest::SetUp();
    KPColorTools::install();
  }

  // The panel of that stem.
  template <class Panel = KPToolSettings>
  std::shared_ptr<Panel> showPanel(const std::string& stem) {
    // The caller gives the stem alone, so "KPBalance" asks for "KPBalanceSettings". Panel only
    // chooses the type of the returned pointer, and each caller checks that pointer before it uses
    // it.
    return showSettings<Panel>(stem + "Settings");
  }
};

}  // namespace

TEST_F(ColourToolPanelsTest, EachViewPublishesItsKeysAndItsReleaseResetsItsGroup) {
  // A row names the view's stem, the exact set of keys it must publish, a change to the store and
  // a check that holds again after the release. The change has to move the value off its default,
  // or the check would pass without any reset: 0.9 against the default 0.5 for Colorize.
  const std::vector<PublishingView> rows{
      {"KPColorize",
       {"mustRender", "paramID"},
       [] { store()->setColorizeAmount(0.9); },
       [] { return store()->colorizeAmount() == 0.5; }},
      {"KPTemperature",
       {"temperatureTemperature", "temperatureTint", "paramID"},
       [] { store()->setTemperatureTint(0.1f); },
       [] { return store()->temperatureTint() == 0.5f; }},
      {"KPBalance",
       {"balanceSRed", "balanceSGreen", "balanceSBlue", "balanceMRed", "balanceMGreen", "balanceMBlue",
        "balanceHRed", "balanceHGreen", "balanceHBlue", "mustRender", "paramID"},
       [] { store()->setBalanceMBlue(0.1f); },
       [] { return store()->balanceMBlue() == 0.5f; }},
      {"KPChannelMixer",
       {"paramID"},
       [] { store()->setChannelMixerIsGrey(true); },
       [] { return !store()->channelMixerIsGrey(); }},
      {"KPTargetedAdjust",
       {"targetedAdjustCenterX", "targetedAdjustCenterY", "targetedAdjustRadius",
        "targetedAdjustUpdatingTarget", "mustRender", "paramID"},
       [] { store()->setTargetedAdjustRadius(0.05f); },
       [] { return store()->targetedAdjustRadius() == 0.3f; }},
      {"KPColorEnhance",
       {"colorEnhanceRed", "colorEnhanceGreen", "colorEnhanceBlue", "mustRender", "paramID"},
       [] { store()->setColorEnhanceGreen(0.8f); },
       [] { return store()->colorEnhanceGreen() == 0.5f; }},
      {"KPColorRange",
       {"paramID"},
       [] { store()->setSelectiveColorRange(0.9); },
       [] { return store()->selectiveColorRange() == 0.2; }},
      {"KPHistogram",
       {"histogramParams", "mustRender", "paramID"},
       [] {
         // Two values are changed here because Histogram's release must put back both the levels
         // and the chosen channel. Index 4 is red's middle level, which goes from 0.5 to 0.3 and
         // must return.
         store()->histogramParams()[4] = 0.3f;
         store()->setHistogramCurrentChannel(2);
       },
       [] { return store()->histogramParams()[4] == 0.5f && store()->histogramCurrentChannel() == 0; }},
      {"KPClarity",
       {"clarityAmount", "clarityRadius", "clarityVibrance", "paramID"},
       [] { store()->setClarityRadius(0.1f); },
       [] { return store()->clarityRadius() == 0.5f; }},
      {"KPRecover",
       {"recoverShadowAmount", "recoverHighlightAmount", "recoverDetailsAmount", "mustRender", "paramID"},
       [] { store()->setRecoverHighlight(0.4f); },
       [] { return store()->recoverHighlight() == 0; }},
      {"KPColorMap",
       {"colorMapAmount", "colorMapLevel", "mustRender", "paramID"},
       [] { store()->colorMapPositions()->push_back(0.8f); },
       [] { return store()->colorMapPositions()->size() == 1; }},
  };
  // One shared routine checks each row, so a new tool needs only a row in the table.
  for (const auto& row : rows) expectPublishesAndResets(row);
}

// Each section is a view of one store key. The test takes the value both ways: from the store to
// the slider on selection, and from the slider to the store on a drag.
TEST_F(ColourToolPanelsTest, SectionsPutTheirStoreValueOnTheSliderAndBack) {
  struct Row {
    std::string stem;
    int64_t section;
    const char* key;
    float scale;
    float bias;
  };
  // The slider holds the stored value itself, and scale and bias are separate settings on it. So
  // 0.8 is expected as 0.8 on the slider in each row, even where the scale is 200 or 360 and the
  // bias is -0.5.
  const std::vector<Row> rows{
      {"KPColorize", 0, "colorizeAmount", 100, 0},
      {"KPTemperature", 1, "temperatureTint", 200, -0.5f},
      {"KPTargetedAdjust", 3, "targetedAdjustSatutation", 200, -0.5f},
      {"KPTargetedAdjust", 4, "targetedAdjustHue", 360, -0.5f},
      {"KPColorEnhance", 2, "colorEnhanceBlue", 200, -0.5f},
      {"KPColorRange", 0, "selectiveColorRange", 100, 0},
      {"KPClarity", 1, "clarityRadius", 100, 0},
      {"KPRecover", 2, "recoverDetails", 100, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    auto panel = showPanel(row.stem);
    ASSERT_TRUE(panel);
    // The value goes into the store before the section is chosen, so the slider can only show 0.8
    // if selecting the section reads the store.
    store()->setValueForKey(plat::Value(0.8), row.key);
    panel->selectCategory(row.section);
    EXPECT_FLOAT_EQ(panel->sliderView()->value(), 0.8f);
    EXPECT_FLOAT_EQ(panel->sliderView()->scale(), row.scale);
    EXPECT_FLOAT_EQ(panel->sliderView()->bias(), row.bias);
    // Selecting a section may leave calls behind, and the list is emptied so that the check below
    // sees just the drag.
    host->calls.clear();
    colourtest::dragSlider(*panel, 0.25f);
    // Some of these values are kept as double and others as float, so the value is read through
    // its key as a double and compared as a float. 0.25 is exact in both.
    EXPECT_FLOAT_EQ(float(store()->valueForKey(row.key)->asDouble()), 0.25f);
    // Only the last call matters here: whatever passes during the drag, it has to end in a final
    // change.
    EXPECT_EQ(host->calls.back(), "changed:1");
    // The panel is taken off the screen before the next row shows its own, so the panels do not
    // pile up on each other.
    panel->view()->removeFromSuperview();
  }
}

// Every final callback makes the store's change final before the host
// hears of it; the passing ones leave it passing.
TEST_F(ColourToolPanelsTest, FinalCallbacksSetFinalChangeBeforeTellingTheHost) {
  auto mixer = showPanel<KPChannelMixerSettings>("KPChannelMixer");
  ASSERT_TRUE(mixer);
  // The mixer's own slider is present but fully transparent, as the weights are edited with the
  // sliders of the extension.
  EXPECT_EQ(mixer->sliderView()->alpha(), 0);
  screenshot("colour_mixer_panel_phone");
  // With the flag set to false first, the 1 in "changed:1" can only come from the callback itself.
  store()->setFinalChange(false);
  mixer->greyCheckbutton()->setChecked(true);
  // Setting the box does not report anything; the callback is what copies its state to the store.
  // The host's list therefore holds exactly one entry afterwards.
  mixer->greyScale();
  EXPECT_TRUE(store()->channelMixerIsGrey());
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed:1"}));

  // The panel hands out its extension as a base type, so the cast also checks that the mixer came
  // with the right one.
  auto extension = std::dynamic_pointer_cast<KPChannelMixerExtension>(mixer->getSettings());
  ASSERT_TRUE(extension);
  // Output green, input red at 1: the weight 2 at byte 12.
  extension->segment()->setSelectedSegmentIndex(1);
  // Setting the index in code is followed by a direct call of the delegate method, which makes the
  // sliders stand for the weights of output green. Slider 0 is then red's share of green.
  extension->segmentControlSegmentSelected(*extension->segment(), 1);
  auto& red = *extension->slider(0);
  host->calls.clear();
  // A drag is three calls in this order. The first one tells the host nothing, which the exact
  // list below confirms: one passing entry and one final one.
  extension->sliderValueWillChange(red);
  red.setValue(1);
  extension->sliderValueChanging(red, 1);
  screenshot("colour_mixer_extension_drag_phone");
  extension->sliderValueChanged(red, 1);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:1"}));
  EXPECT_FLOAT_EQ(store()->channelMixerRedWeightGreen(), 1);
  // The store keeps a slider position from 0 to 1 while the shader's block takes the weight
  // itself. Position 0.25 is weight -1, 0.5 is 0 and 1 is 2, so the full slider arrives as 2.
  // Green's row starts at index 3, and red is its first entry.
  EXPECT_FLOAT_EQ(KPFilterProjector::create<KPChannelMixerFilter>()->makeBlock().weights[3], 2);
  // Snaps at the nearest of the weights -1, 0, 1.
  red.setValue(0.4f);
  // Position 0.4 is 0.1 away from 0.5 and 0.15 away from 0.25, so the snap point is 0.5, the
  // position of weight 0. The next value, 0.3, is only 0.05 from 0.25 and moves it there.
  extension->updateParams();
  EXPECT_FLOAT_EQ(red.snapAt(), 0.5f);
  red.setValue(0.3f);
  extension->updateParams();
  EXPECT_FLOAT_EQ(red.snapAt(), 0.25f);
  // 0.375 lies exactly halfway, 0.125 from both 0.25 and 0.5, and all three are exact floats, so
  // this is a true tie. The result depends on the snap point before it, so the order of these
  // three steps matters.
  red.setValue(0.375f);
  extension->updateParams();
  EXPECT_FLOAT_EQ(red.snapAt(), 0.25f) << "a tie keeps the snap point";

  host->calls.clear();
  // The release above left the flag at true, so it is put back before the reset to show that the
  // reset sets it again.
  store()->setFinalChange(false);
  mixer->resetSettings();
  EXPECT_FALSE(store()->channelMixerIsGrey());
  EXPECT_FALSE(mixer->greyCheckbutton()->checked());
  EXPECT_FLOAT_EQ(extension->slider(0)->value(), 0.5f) << "the extension shows the reset values";
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed:1"}));
}

TEST_F(ColourToolPanelsTest, BalanceExtensionEditsTheChosenTone) {
  auto panel = showPanel<KPToolSettingsExtendedBase>("KPBalance");
  ASSERT_TRUE(panel);
  auto extension = std::dynamic_pointer_cast<KPBalanceExtension>(panel->getSettings());
  ASSERT_TRUE(extension);
  screenshot("colour_balance_panel_phone");
  // Index 1 is the midtone. The sliders keep their places for all tones, and the tone kept in the
  // store decides which of the three red values slider 0 writes.
  extension->segment()->setSelectedSegmentIndex(1);
  extension->segmentControlSegmentSelected(*extension->segment(), 1);
  EXPECT_EQ(store()->balanceCurrentTone(), 1);
  auto& red = *extension->slider(0);
  extension->sliderValueWillChange(red);
  red.setValue(0.8f);
  extension->sliderValueChanging(red, 0.8f);
  extension->sliderValueChanged(red, 0.8f);
  EXPECT_FLOAT_EQ(store()->balanceMRed(), 0.8f) << "\"Midtone\" and red change only balanceMRed";
  // The red values of the other two tones must still be at their default 0.5, or the slider would
  // be writing to more than the chosen tone.
  EXPECT_FLOAT_EQ(store()->balanceSRed(), 0.5f);
  EXPECT_FLOAT_EQ(store()->balanceHRed(), 0.5f);
  // The list was not cleared after the panel appeared, so its two entries also show that choosing
  // a tone does not report a change to the host.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:1"}));
  screenshot("colour_balance_midtone_phone");

  host->calls.clear();
  store()->setFinalChange(false);
  panel->resetSettings();
  EXPECT_FLOAT_EQ(store()->balanceMRed(), 0.5f);
  // A reset goes back to the first tone as well as to the neutral values, and the segment must
  // follow the store, or it would show one tone while the sliders edit another.
  EXPECT_EQ(store()->balanceCurrentTone(), 0);
  EXPECT_EQ(extension->segment()->selectedSegmentIndex(), 0u);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed:1"}));
}

TEST_F(ColourToolPanelsTest, ColorizePickerWritesTheColourAndASecondPressIsIgnored) {
  auto panel = showPanel<KPColorizeSettings>("KPColorize");
  ASSERT_TRUE(panel);
  screenshot("colour_colorize_panel_phone");
  panel->color();
  // The pointer is copied and not referenced: it is compared after the second press, and it keeps
  // the picker alive after the panel has let go of it, so that its view can still be asked for its
  // superview.
  const auto picker = panel->colorPicker();
  ASSERT_TRUE(picker);
  panel->color();
  EXPECT_EQ(panel->colorPicker(), picker) << "a second press while the picker is open does nothing";
  driver->advance(0.4);
  screenshot("colour_colorize_picker_phone");

  // The passing and the final colour differ, so the store's values below show that the last one
  // won. Bytes become fractions of 255: 102 is stored as 0.4 and 255 as 1.
  panel->colorPickerColorChanging(oZRGBAColor{{255, 0, 51, 255}});
  panel->colorPickerColorChanged(oZRGBAColor{{0, 102, 255, 255}});
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:1"}));
  const auto color = store()->colorizeColor();
  EXPECT_DOUBLE_EQ(color.green, 0.4);
  EXPECT_DOUBLE_EQ(color.blue, 1);
  EXPECT_DOUBLE_EQ(color.alpha, 1);
  const auto title = panel->colorButton()->titleColorForState(plat::ui::ControlStateNormal);
  // The title is one minus each component of the chosen colour (0, 0.4, 1), which gives (1, 0.6,
  // 0).
  EXPECT_DOUBLE_EQ(title.red, 1);
  EXPECT_DOUBLE_EQ(title.green, 0.6);
  EXPECT_DOUBLE_EQ(title.blue, 0) << "the title in the inverse colour";

  // Closing makes the panel drop its picker at once, while the view is checked after another 0.3
  // seconds have run.
  panel->colorPickerClosed();
  EXPECT_FALSE(panel->colorPicker());
  driver->advance(0.3);
  EXPECT_EQ(picker->view()->superview(), nullptr);
}

TEST_F(ColourToolPanelsTest, TemperatureTracksRunFromCoolToWarmAndGreenToMagenta) {
  auto panel = showPanel<KPTemperatureSettings>("KPTemperature");
  ASSERT_TRUE(panel);
  screenshot("colour_temperature_panel_phone");
  const auto& temperature = panel->temperatureSliderImage();
  const auto& tint = panel->tintSliderImage();
  ASSERT_EQ(temperature.width(), 100);
  ASSERT_EQ(temperature.height(), 2);
  // The first pixel is read from the second row, and tint's last one from the first, so both rows
  // of a track have to be painted. The first column carries the cool end colour unmixed.
  const uint8_t* first = temperature.getPixelY(0, 1);
  EXPECT_EQ((std::array<int, 4>{first[0], first[1], first[2], first[3]}),
            (std::array<int, 4>{0, 128, 255, 255}));
  // The last column is 99 of 100 steps along, so it falls just short of the right end colour. Red
  // is 252.45, green 2.55 and blue 126.72, and the fractions are cut off and not rounded.
  const uint8_t* last = tint.getPixelY(99, 0);
  // (99 x right + 1 x left) / 100: green (0, 255, 0) to magenta (255, 0, 128).
  EXPECT_EQ((std::array<int, 3>{last[0], last[1], last[2]}), (std::array<int, 3>{252, 2, 126}));
}

// While a change is passing Clarity leaves the radius out.
TEST_F(ColourToolPanelsTest, ClarityLeavesTheRadiusOutOfPassingChanges) {
  auto view = oZFeatureClassRegistry::makeView("KPClarityView", {0, 0, 375, 500});
  ASSERT_TRUE(view);
  // Params waiting from the view's creation are taken out first; otherwise the pop below could
  // return those and not the passing ones.
  while (view->popParams()) {
  }
  store()->setFinalChange(false);
  view->publishParams();
  const auto passing = view->popParams();
  ASSERT_TRUE(passing);
  // The set is compared whole, so a radius that slips in fails the test. The table of the first
  // test expects clarityRadius for the same view.
  EXPECT_EQ(keysOf(*passing), (std::set<std::string>{"clarityAmount", "clarityVibrance", "paramID"}));
}

// Choosing a channel moves the knobs to its values without clamping them on
// the previous channel's; a released knob is a final change.
TEST_F(ColourToolPanelsTest, HistogramChannelsKnobsAndFinalRelease) {
  auto panel = showPanel<KPHistogramSettings>("KPHistogram");
  ASSERT_TRUE(panel);
  auto extension = std::dynamic_pointer_cast<KPHistogramExtension>(panel->getSettings());
  ASSERT_TRUE(extension);
  // Writes through this variable reach the store's own levels: the knobs below show them though
  // nothing is set back. A channel c has its black, middle and white points from index 3c.
  auto levels = store()->histogramParams();
  // Red: white point 0.3; green: black point 0.5.
  levels[3] = 0.1f;
  levels[4] = 0.2f;
  levels[5] = 0.3f;
  levels[6] = 0.5f;
  levels[7] = 0.7f;
  levels[8] = 0.9f;
  // The output pairs come after the twelve input levels, two to a channel, so green, channel 2,
  // starts at 12 + 2 x 2 = 16.
  levels[16] = 0.2f;
  levels[17] = 0.6f;
  const char* names[] = {"master", "red", "green", "blue"};
  for (const int channel : {0, 1, 2, 3}) {
    SCOPED_TRACE(channel);
    panel->channelSegment()->setSelectedSegmentIndex(uint32_t(channel));
    // The store's channel and the strip on show must change together, since the knobs write to
    // whichever channel the store names.
    panel->segmentControlSegmentSelected(*panel->channelSegment(), channel);
    EXPECT_EQ(store()->histogramCurrentChannel(), channel);
    EXPECT_EQ(extension->shownStrip(), channel);
    driver->advance(0.3);
    screenshot(std::string("colour_histogram_") + names[channel] + "_phone");
  }
  // The loop ended on blue, so red is chosen again first. Red's white point is 0.3 and green's
  // black point 0.5: if the knobs were moved one at a time with their usual limits, the left one
  // would stop at 0.3.
  panel->segmentControlSegmentSelected(*panel->channelSegment(), 1);
  panel->segmentControlSegmentSelected(*panel->channelSegment(), 2);
  const auto& input = *extension->trisliderView();
  EXPECT_FLOAT_EQ(input.leftSliderValue(), 0.5f) << "not clamped below red's white point";
  EXPECT_FLOAT_EQ(input.middleSliderValue(), 0.7f);
  EXPECT_FLOAT_EQ(input.rightSliderValue(), 0.9f);
  EXPECT_FLOAT_EQ(extension->bisliderView()->leftSliderValue(), 0.2f);
  EXPECT_FLOAT_EQ(extension->bisliderView()->rightSliderValue(), 0.6f);
  host->calls.clear();
  // Knob 0 is moved to where it already stands, so any difference in the levels afterwards would
  // come from the way the knobs are written back.
  extension->sliderMovingKnobAtPosition(*extension->trisliderView(), 0, 0.5f);
  extension->sliderMovedKnobAtPosition(*extension->trisliderView(), 0, 0.5f);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:1"}));
  EXPECT_FLOAT_EQ(store()->histogramParams()[6], 0.5f) << "fillParams keeps the black point";
  EXPECT_FLOAT_EQ(store()->histogramParams()[8], 0.9f);

  host->calls.clear();
  store()->setFinalChange(false);
  panel->resetSettings();
  EXPECT_FLOAT_EQ(store()->histogramParams()[6], 0);
  EXPECT_EQ(store()->histogramCurrentChannel(), 0);
  // The segment has to follow the store back to master, as nobody presses it during a reset.
  EXPECT_EQ(panel->channelSegment()->selectedSegmentIndex(), 0u);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed:1"}));
}

// The dial's angle is stored as a fraction of the turn (-pi/2 as 0.75); the
// released sliders, the dial and the box are final changes.
TEST_F(ColourToolPanelsTest, ColourRangeDialSlidersAndBoxAreFinalWhenReleased) {
  auto panel = showPanel<KPToolSettingsExtendedBase>("KPColorRange");
  ASSERT_TRUE(panel);
  auto extension = std::dynamic_pointer_cast<KPColorRangeExtension>(panel->getSettings());
  ASSERT_TRUE(extension);
  auto& dial = *extension->angleRangeView();
  store()->setFinalChange(false);
  extension->angleWillChange(dial);
  // The angle is divided by a full turn, -0.25 here, and a negative result is brought into 0..1 by
  // adding one turn, which gives 0.75.
  dial.setAngle(-std::numbers::pi / 2);
  extension->angleChanging(dial, dial.angle());
  screenshot("colour_range_dial_phone");
  extension->angleChanged(dial, dial.angle());
  EXPECT_DOUBLE_EQ(store()->selectiveColorAngle(), 0.75);
  auto& hue = *extension->hueSlider();
  extension->sliderValueWillChange(hue);
  hue.setValue(0.8f);
  extension->sliderValueChanging(hue, 0.8f);
  extension->sliderValueChanged(hue, 0.8f);
  // The slider works in float and the store in double, so the expected number is 0.8f widened,
  // which is not the same as the double 0.8.
  EXPECT_DOUBLE_EQ(store()->selectiveColorHue(), double(0.8f));
  extension->invertCheckbox()->setChecked(true);
  extension->invert();
  EXPECT_TRUE(store()->selectiveColorInvert());
  // The entries are two for the dial, two for the hue slider and one for the box. The hue's
  // passing entry carries a 1 because the dial's release left the flag true and a passing callback
  // does not touch it.
  EXPECT_EQ(host->calls,
            (std::vector<std::string>{"changing:0", "changed:1", "changing:1", "changed:1", "changed:1"}));
  // The panel's slider sets the width, and the dial follows.
  colourtest::dragSlider(*panel, 0.6f);
  EXPECT_DOUBLE_EQ(store()->selectiveColorRange(), double(0.6f));
  EXPECT_DOUBLE_EQ(dial.range(), double(0.6f));
}

// Stops are held within 0..1 wherever the finger goes; every change leaves
// the ramp in the store; presets give seven stops.
TEST_F(ColourToolPanelsTest, ColourMapStopsStayOnTheBarAndTheRampReachesTheStore) {
  auto panel = showPanel<KPColorMapSettings>("KPColorMap");
  ASSERT_TRUE(panel);
  // The order matters to the calls below, which choose sections by index: 1 is Amount, 2 is Level
  // and 3 is Presets.
  EXPECT_EQ(*panel->getSettingNames(), (std::vector<std::string>{"Colors", "Amount", "Level", "Presets"}));
  ASSERT_TRUE(store()->colorMapImage()) << "painted when the panel loads";
  EXPECT_EQ(store()->colorMapImage()->size().width, panel->image()->width());
  screenshot("colour_map_colors_phone");
  const auto bar = panel->gradientPreview();
  // Gives a touch point in window coordinates at a fraction of the bar's width. The height is
  // negated, so the default -9 lies 9 points below the bar's top edge, and 9 lies as far above it,
  // where the stops' handles take the touch.
  const auto onBar = [&](double fraction, double above = -9) {
    return bar->convertPointToView({bar->bounds().size.width * fraction, -above}, nullptr);
  };
  // Drag the middle stop past the right edge.
  const plat::Point from = onBar(0.5);
  // The finger ends 80 points beyond the right edge, and gets there in twelve equal moves so that
  // it is followed as a drag.
  const plat::Point to{onBar(1).x + 80, onBar(1).y};
  const int finger = driver->touchDown(from);
  for (int i = 1; i <= 12; ++i)
    driver->touchMove(finger, {from.x + (to.x - from.x) * i / 12, from.y + (to.y - from.y) * i / 12});
  driver->touchUp(finger);
  ASSERT_EQ(store()->colorMapPositions()->size(), 1u);
  // The stop may come to rest a little before the end, hence a range of 0.9 to 1 and not an exact
  // position.
  EXPECT_LE(store()->colorMapPositions()->front(), 1.0f);
  EXPECT_GE(store()->colorMapPositions()->front(), 0.9f);

  // The picker above a stop, and the menu of a held stop.
  driver->touchUp(driver->touchDown(onBar(0.0, 9)));
  driver->advance(0.3);
  ASSERT_TRUE(panel->colorPicker());
  screenshot("colour_map_picker_phone");
  panel->colorPickerColorChanged(oZRGBAColor{{0, 200, 0, 255}});
  // Colours are kept as four floats to a stop, so index 1 is the green of the first stop, the one
  // that was tapped.
  EXPECT_FLOAT_EQ((*store()->colorMapColors())[1], 200 / 255.0f);
  panel->colorPickerClosed();
  driver->advance(0.3);
  auto& menu = plat::ui::MenuController::sharedMenuController();
  driver->longPress(onBar(0.0, 9), 0.4);
  EXPECT_FALSE(menu.isMenuVisible()) << "held for 0.6 s only";
  // A short press can count as a tap and open the picker, which would be in the way of the longer
  // press that follows.
  if (panel->colorPicker()) panel->colorPickerClosed();
  driver->advance(0.3);
  driver->longPress(onBar(0.0, 9), 0.7);
  ASSERT_TRUE(menu.isMenuVisible());
  EXPECT_EQ(menu.menuItems().size(), 1u) << "no Delete for an end stop";
  screenshot("colour_map_menu_phone");
  // The menu controller is shared by the whole process, so a menu left open would still be visible
  // to whatever runs next.
  menu.hideMenu();

  // A tap beside the bar's left end adds a stop at 0, not below.
  panel->addControlAtPoint({-12, 4});
  ASSERT_EQ(store()->colorMapPositions()->size(), 2u);
  EXPECT_EQ(store()->colorMapPositions()->front(), 0);
  // The positions list only the stops between the ends, while the colours include both ends. Two
  // positions therefore mean four stops, and four floats for each make 16.
  EXPECT_EQ(store()->colorMapColors()->size(), 16u);

  panel->selectCategory(1);
  screenshot("colour_map_amount_phone");
  colourtest::dragSlider(*panel, 0.4f);
  EXPECT_FLOAT_EQ(store()->colorMapAmount(), 0.4f);
  panel->selectCategory(2);
  colourtest::dragSlider(*panel, 0.7f);
  EXPECT_FLOAT_EQ(store()->colorMapLevel(), 0.7f);
  // Dragging in the Level section must leave the amount from the section before it as it was.
  EXPECT_FLOAT_EQ(store()->colorMapAmount(), 0.4f);
  screenshot("colour_map_level_phone");
  panel->selectCategory(3);
  const auto strip = panel->presetCollectionView();
  ASSERT_EQ(strip->numberOfItemsInSection(0), 7);
  // Holding the old ramp keeps it alive, so a new one cannot take its address and pass for the
  // same picture in the comparison below.
  const auto before = store()->colorMapImage();
  strip->delegate()->collectionViewDidSelectItemAtIndexPath(*strip,
                                                            plat::ui::IndexPath::forItemInSection(2, 0));
  // Seven stops are five positions between two ends and 7 x 4 = 28 colour floats.
  EXPECT_EQ(store()->colorMapPositions()->size(), 5u);
  EXPECT_EQ(store()->colorMapColors()->size(), 28u);
  EXPECT_FLOAT_EQ((*store()->colorMapColors())[0], 59 / 255.0f);
  EXPECT_NE(store()->colorMapImage(), before) << "a new ramp in the store";
  EXPECT_FLOAT_EQ(store()->colorMapLevel(), 0.7f) << "a preset leaves amount and level";
  screenshot("colour_map_presets_phone");
  KPAdjustColorMapSettings::PresetColors last{};
  // The strip shows seven cells, numbered 0 to 6, so 7 is one past the last of them, yet the table
  // still has colours for it.
  KPAdjustColorMapSettings::setColorsForIndexColors(7, last);
  EXPECT_EQ(last[3], (oZRGBAColor{{254, 0, 26, 255}})) << "the row without a cell";
}
