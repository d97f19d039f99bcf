// The Curve, Level, Balance, Mixer, Invert and Color Range panels driven by
// touches inside the adjustment-layer editor over a small written stack;
// after each change the canvas composite is checked against the CPU
// reference of the kind.

#include <gtest/gtest.h>

#include <numbers>

#include "adjust/KPAdjustBalanceExtension.h"
#include "adjust/KPAdjustChannelBar.h"
#include "adjust/KPAdjustCurveExtension.h"
#include "adjust/KPAdjustExtendedBar.h"
#include "adjust/KPAdjustInvertSettings.h"
#include "adjust/KPAdjustLevelsExtension.h"
#include "adjust/KPAdjustMixerExtension.h"
#include "adjust/KPAdjustMixerSettings.h"
#include "adjust/KPAdjustSelectiveExtension.h"
#include "adjust/KPAngleRangeView.h"
#include "adjust/KPLayerAdjustBalance.h"
#include "adjust/KPLayerAdjustCurve.h"
#include "adjust/KPLayerAdjustEditor.h"
#include "adjust/KPLayerAdjustInvert.h"
#include "adjust/KPLayerAdjustLevels.h"
#include "adjust/KPLayerAdjustLookup.h"
#include "adjust/KPLayerAdjustMixer.h"
#include "adjust/KPLayerAdjustSelective.h"
#include "adjust/KPLayerAdjustSelector.h"
#include "adjust/oZCurveControlView.h"
#include "classic/LayerPanelFixture.h"
#include "document/KPSession.h"
#include "platform/ui/ImageView.h"
#include "support/AdjustReference.h"
#include "support/StackComposite.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZHistogramView.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"
#include "uikit/oZTriSliderView.h"
#include "uikit/oZVSlider.h"

namespace {

// A test opens a panel, usually with openKind, which returns the layer's live settings object,
// then works the controls by touch and reads the result in three places: the fields of that
// object, the controls themselves and the canvas. The object is the one the panel edits, so it
// need not be fetched again after a change.
class KindPanelsTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPSession::getSession();
    KPLayerAdjustEditor::installLinks();
  }
  // Runs in the reverse order of SetUp: the shared editor and selector are released while what the
  // base fixture set up still stands.
  void TearDown() override {
    KPLayerAdjustEditor::releaseShared();
    KPLayerAdjustSelector::releaseShared();
    LayerPanelTest::TearDown();
  }

  // A new layer of the kind on top of the session, its panel open.
  template <class Kind>
  std::shared_ptr<Kind> openKind(uint64_t type) {
    // The result is null when the top layer's object is not of type Kind, so callers assert on it
    // before use. The half second gives the panel time to open.
    presentSession();
    KPLayerAdjustEditor::addWithTypeDelegate(type, nullptr);
    settle(0.5);
    EXPECT_TRUE(KPLayerAdjustEditor::isEditorActive());
    return std::dynamic_pointer_cast<Kind>(
        layers().layerAtIndex(layers().numberOfLayers() - 1)->getAdjustment());
  }
  static std::shared_ptr<KPToolSettings> bar() { return KPLayerAdjustEditor::shared()->bottomBar(); }
  template <class Raised>
  static std::shared_ptr<Raised> raised() {
    const auto host = std::dynamic_pointer_cast<KPToolSettingsExtendedBase>(bar());
    return host ? std::dynamic_pointer_cast<Raised>(host->getSettings()) : nullptr;
  }
  static std::shared_ptr<oZSegmentedControl> channelChooser() {
    return std::dynamic_pointer_cast<KPAdjustChannelBar>(bar())->channelSegment();
  }
  void tapSegment(const oZSegmentedControl& chooser, size_t index) {
    driver->tapView(*chooser.viewsArray().at(index));
    settle(0.05);
  }
  void tapReset() {
    driver->tapView(*std::dynamic_pointer_cast<KPAdjustExtendedBar>(bar())->resetButton());
    settle(0.3);
  }

  // One finger from `from` to `to` (points of `view`), each move far
  // enough apart that no throttle drops it (the test screen is a slow
  // device's); released at `to`.
  void dragIn(const plat::ui::View& view, plat::Point from, plat::Point to, int steps = 4) {
    // Points are converted at each step through the view's place at that moment. When the view is
    // a knob that follows the finger, the steps add up: dx = 60 in four steps asks for 15, 30, 45
    // and 60 points from wherever the knob then is, up to 150 in all, so dx is not the length of
    // the drag.
    const int finger = driver->touchDown(view.convertPointToView(from, nullptr));
    for (int i = 1; i <= steps; ++i) {
      settle(0.08);
      const double t = double(i) / steps;
      driver->touchMove(finger, view.convertPointToView(
                                    {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, nullptr));
    }
    settle(0.08);
    driver->touchUp(finger);
    settle(0.3);
  }
  void dragBy(const plat::ui::View& knob, double dx, double dy) {
    const plat::Point c{knob.bounds().size.width / 2, knob.bounds().size.height / 2};
    dragIn(knob, c, {c.x + dx, c.y + dy});
  }

  // The screen's composite of the whole stack against the composite below
  // the adjustment with the kind's function applied on the CPU.
  static void expectCanvasMatchesReference(const std::string& stage) {
    SCOPED_TRACE(stage);
    auto& stack = layers();
    const auto top = stack.layerAtIndex(stack.numberOfLayers() - 1);
    // The adjustment is hidden only while the stack below it is flattened, and shown again before
    // the screen composite is taken and before the first assertion can leave the function.
    top->setHidden(true);
    const auto below = stack.getFlattenImage()->getPixelRepresentation();
    top->setHidden(false);
    const plat::Size size{double(below->width()), double(below->height())};
    // Asking for the size of the flattened image puts both on the same pixel grid, so (x, y) means
    // the same place in each.
    const auto shown = testsupport::screenComposite(stack, size);
    ASSERT_TRUE(shown);
    const KPLayerAdjust& adjust = *top->getAdjustment();
    adjustref::Adjustment kind{adjust.getAdjustFunctionName(), {}, {}};
    adjust.fillParamsIntoStartIndex(kind.params.data(), 0);
    // Kinds without a lookup table leave kind.table empty and are described by their parameters
    // alone. For the others only row 0 of the table is read.
    if (const auto* lookup = dynamic_cast<const KPLayerAdjustLookup*>(&adjust)) {
      const auto tableSize = lookup->lookupImageSize();
      oZImage table(int(tableSize.width), int(tableSize.height));
      lookup->fillLookupImage(table);
      for (int x = 0; x < table.width(); ++x) {
        const uint8_t* p = table.getPixelY(x, 0);
        kind.table.push_back({p[0], p[1], p[2], p[3]});
      }
    }
    int worst = 0;
    // Samples every third pixel in both directions and leaves out a one-pixel border. The largest
    // difference over red, green and blue is kept, so a mismatch gives one failure with its size
    // instead of one for each pixel.
    for (int y = 1; y + 1 < shown->height(); y += 3) {
      for (int x = 1; x + 1 < shown->width(); x += 3) {
        const uint8_t* b = below->getPixelY(x, y);
        const auto expected =
            blendref::toBytes(adjustref::adjustPixel(kind, blendref::fromBytes({b[0], b[1], b[2], b[3]})));
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(expected[size_t(c)] - int(shown->getPixelY(x, y)[c])));
      }
    }
    // Differences are in levels of 0 to 255; kind 17 is allowed one more than the others.
    EXPECT_LE(worst, adjust.type() == 17 ? 5 : 4);
  }

  static plat::Value defaultsOf(uint64_t type) {
    return KPLayerAdjust::createAdjustObjectForType(type)->getParams();
  }
};

}  // namespace

TEST_F(KindPanelsTest, LevelsKnobsChannelsAndResetReachTheLayer) {
  const auto levels = openKind<KPLayerAdjustLevels>(5);
  ASSERT_TRUE(levels);
  const auto panel = raised<KPAdjustLevelsExtension>();
  ASSERT_TRUE(panel && panel->isShown());
  const auto& input = *panel->trisliderView();
  EXPECT_FLOAT_EQ(input.leftSliderValue(), 0);
  EXPECT_FLOAT_EQ(input.middleSliderValue(), 0.5f);
  EXPECT_FLOAT_EQ(input.rightSliderValue(), 1);
  EXPECT_EQ(panel->shownStrip(), 0);
  EXPECT_EQ(panel->histogramView()->drawChannel(), 0);
  screenshot("adjust_levels_master");

  // The histogram counts the three layers beneath over black: the opaque
  // blue canvas (luma 89) is the largest bin and nothing is black.
  const auto& luma = panel->histogramView()->histogram()[0];
  EXPECT_EQ(std::max_element(luma.begin(), luma.end()) - luma.begin(), 89);
  EXPECT_EQ(luma[0], 0u);

  const auto& chooser = *channelChooser();
  // Channel 0 is the master shown first, so the loop begins at 1 and the per-channel arrays are
  // read at channel - 1.
  for (size_t channel = 1; channel < 4; ++channel) {
    SCOPED_TRACE(channel);
    const plat::Value before = levels->getParams();
    tapSegment(chooser, channel);
    EXPECT_EQ(levels->currentChannel, int64_t(channel));
    EXPECT_EQ(panel->shownStrip(), int(channel));
    EXPECT_EQ(panel->histogramView()->drawChannel(), int(channel));
    // Choosing a channel changes currentChannel and what the panel shows, but not the record, so
    // currentChannel is not among the stored parameters.
    EXPECT_EQ(levels->getParams(), before);
    // The black point right: the midpoint keeps its place between the ends.
    dragBy(*input.leftSlider(), 60, 0);
    const auto& in = levels->inLevels[channel - 1];
    EXPECT_GT(in.low, 0.1);
    // Equal distances on both sides give a ratio of 1: with low moved to 0.2 and high at 1, mid
    // must sit near 0.6.
    EXPECT_NEAR((in.mid - in.low) / (in.high - in.mid), 1, 0.01);
    dragBy(*panel->bisliderView()->rightSlider(), -50, 0);
    EXPECT_LT(levels->outLevels[channel - 1].high, 0.9);
    expectCanvasMatchesReference("channel " + std::to_string(channel));
    screenshot("adjust_levels_channel_" + std::to_string(channel));
  }

  tapReset();
  EXPECT_EQ(levels->getParams(), defaultsOf(5));
  EXPECT_EQ(levels->currentChannel, 0);
  EXPECT_EQ(chooser.selectedSegmentIndex(), 0u);
  EXPECT_FLOAT_EQ(input.leftSliderValue(), 0);
  EXPECT_FLOAT_EQ(panel->bisliderView()->rightSliderValue(), 1);
  expectCanvasMatchesReference("reset");
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}

TEST_F(KindPanelsTest, CurvePointsInsertedMovedAndRemovedInEveryChannelReachTheLists) {
  const auto curve = openKind<KPLayerAdjustCurve>(4);
  ASSERT_TRUE(curve);
  const auto panel = raised<KPAdjustCurveExtension>();
  ASSERT_TRUE(panel && panel->isShown());
  // Pointers to members, in the order of the chooser's segments, let one loop body reach the list
  // that belongs to each channel.
  const std::array<std::vector<double> KPLayerAdjustCurve::*, 4> lists{
      &KPLayerAdjustCurve::valuePoints, &KPLayerAdjustCurve::redPoints, &KPLayerAdjustCurve::greenPoints,
      &KPLayerAdjustCurve::bluePoints};
  for (size_t channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE(channel);
    tapSegment(*channelChooser(), channel);
    const auto& editor = *panel->curveView(channel);
    EXPECT_TRUE(editor.isUserInteractionEnabled());
    EXPECT_EQ(editor.alpha(), 1);
    const plat::Size size = editor.bounds().size;
    // Touch at a quarter of the width, halfway up: a new point, dragged up.
    dragIn(editor, {size.width / 4, size.height / 2}, {size.width / 4, size.height / 4});
    const auto& list = (*curve).*lists[channel];
    // A list holds x and y in turn, so the two end points take four numbers and an inserted point
    // makes six. The new point sits between the ends, with its x in list[2] and its y in list[3];
    // a touch halfway up starts near 128, so a y above 170 shows that the drag was followed too.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_NEAR(list[2], 61, 2);
    EXPECT_GT(list[3], 170);
    expectCanvasMatchesReference("inserted");
    screenshot("adjust_curve_channel_" + std::to_string(channel));
    // The same point out above the view: removed.
    const plat::Point point = editor.logicalToPhysical(editor.theCurve().getControlPoint(1));
    // Control point 1 is the inserted one, between the ends 0 and 2; a release at y = -20 lies
    // above the view's top edge and takes the point out, leaving only the two ends.
    dragIn(editor, point, {point.x, -20});
    EXPECT_EQ((*curve).*lists[channel], (std::vector<double>{0, 0, 255, 255}));
    // A point left in the channel for the next one to keep.
    dragIn(editor, {size.width / 2, size.height / 2}, {size.width / 2, size.height * 0.6});
    EXPECT_EQ(((*curve).*lists[channel]).size(), 6u);
    // Channels already done must still hold the point left in them, so an edit that reached the
    // wrong list shows here.
    for (size_t other = 0; other < channel; ++other) EXPECT_EQ(((*curve).*lists[other]).size(), 6u) << other;
  }
  expectCanvasMatchesReference("four curves");
  tapReset();
  EXPECT_EQ(curve->getParams(), defaultsOf(4));
  // Reset keeps the segment tapped last, 3, whereas in the Levels panel it goes back to 0.
  EXPECT_EQ(channelChooser()->selectedSegmentIndex(), 3u);
  EXPECT_EQ(panel->curveView(3)->theCurve().getControlPointCount(), 2);
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}

TEST_F(KindPanelsTest, BalanceSlidersAndTonesReachTheLayer) {
  const auto balance = openKind<KPLayerAdjustBalance>(6);
  ASSERT_TRUE(balance);
  const auto panel = raised<KPAdjustBalanceExtension>();
  ASSERT_TRUE(panel && panel->isShown());
  EXPECT_EQ(bar()->getSettingNames(), (std::vector<std::string>{"Color Balance"}));
  for (size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(panel->slider(k)->value(), 0.5f);
  screenshot("adjust_balance_shadows");
  // Red fully right in the shadows.
  dragBy(*panel->slider(0)->thumbView(), 400, 0);
  // The drag of 400 points goes past the end of the slider, which holds the value at its limit, so
  // an exact 1 can be expected.
  EXPECT_DOUBLE_EQ(balance->shadowRed, 1);
  expectCanvasMatchesReference("shadow red");
  tapSegment(*panel->segment(), 1);
  EXPECT_EQ(balance->currentTone, 1);
  screenshot("adjust_balance_midtones");
  tapSegment(*panel->segment(), 2);
  EXPECT_EQ(balance->currentTone, 2);
  // The same slider now shows the red of the highlights, still neutral, while the shadow red set
  // earlier stays in the object.
  EXPECT_FLOAT_EQ(panel->slider(0)->value(), 0.5f);
  EXPECT_DOUBLE_EQ(balance->shadowRed, 1);
  dragBy(*panel->slider(2)->thumbView(), -400, 0);
  EXPECT_DOUBLE_EQ(balance->highBlue, 0);
  expectCanvasMatchesReference("highlight blue");
  screenshot("adjust_balance_highlights");
  tapReset();
  EXPECT_EQ(balance->getParams(), defaultsOf(6));
  EXPECT_EQ(balance->currentTone, 0);
  EXPECT_EQ(panel->segment()->selectedSegmentIndex(), 0u);
  EXPECT_FLOAT_EQ(panel->slider(0)->value(), 0.5f);
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}

TEST_F(KindPanelsTest, MixerWeightsGreyscaleAndResetReachTheLayer) {
  const auto mixer = openKind<KPLayerAdjustMixer>(7);
  ASSERT_TRUE(mixer);
  const auto panel = raised<KPAdjustMixerExtension>();
  ASSERT_TRUE(panel && panel->isShown());
  // In the identity mix an output's own colour sits at 0.75 and a foreign one at 0.5; the 0.75
  // moves one slider further on with each next output.
  EXPECT_FLOAT_EQ(panel->slider(0)->value(), 0.75f);
  EXPECT_FLOAT_EQ(panel->slider(1)->value(), 0.5f);
  screenshot("adjust_mixer_red_output");
  tapSegment(*panel->segment(), 1);
  EXPECT_FLOAT_EQ(panel->slider(1)->value(), 0.75f);
  screenshot("adjust_mixer_green_output");
  // Green into the blue output.
  tapSegment(*panel->segment(), 2);
  EXPECT_FLOAT_EQ(panel->slider(2)->value(), 0.75f);
  dragBy(*panel->slider(1)->thumbView(), 60, 0);
  EXPECT_GT(mixer->greenWeightBlue, 0.6);
  EXPECT_DOUBLE_EQ(mixer->greenWeightRed, 0.5);
  expectCanvasMatchesReference("green into blue");
  screenshot("adjust_mixer_blue_output");
  const auto settings = std::dynamic_pointer_cast<KPAdjustMixerSettings>(bar());
  driver->tapView(*settings->greyCheckbutton());
  EXPECT_TRUE(mixer->isGray);
  expectCanvasMatchesReference("grey");
  tapReset();
  EXPECT_EQ(mixer->getParams(), defaultsOf(7));
  EXPECT_FALSE(settings->greyCheckbutton()->checked());
  // The chosen output stays; its sliders show the identity weights.
  EXPECT_EQ(panel->segment()->selectedSegmentIndex(), 2u);
  EXPECT_FLOAT_EQ(panel->slider(1)->value(), 0.5f);
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}

TEST_F(KindPanelsTest, InvertButtonsReachTheLayer) {
  const auto invert = openKind<KPLayerAdjustInvert>(11);
  ASSERT_TRUE(invert);
  const auto settings = std::dynamic_pointer_cast<KPAdjustInvertSettings>(bar());
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->invertAllCheckButton()->checked());
  screenshot("adjust_invert_panel");
  driver->tapView(*settings->channelButton(1));
  EXPECT_FALSE(invert->invertGreen);
  EXPECT_FALSE(settings->invertAllCheckButton()->checked());
  expectCanvasMatchesReference("green off");
  // From a mixed state the box turns all three channels on; tapped again with all on, it turns all
  // three off.
  driver->tapView(*settings->invertAllCheckButton());
  EXPECT_TRUE(invert->invertRed && invert->invertGreen && invert->invertBlue);
  driver->tapView(*settings->invertAllCheckButton());
  EXPECT_FALSE(invert->invertRed || invert->invertGreen || invert->invertBlue);
  expectCanvasMatchesReference("none");
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}

TEST_F(KindPanelsTest, TheDialAtNineOClockSelectsCyanOnTheCanvas) {
  presentSession();
  // A cyan square beside the orange one.
  addWrittenLayer(layertest::paintedImage(20, 20,
                                          [](int, int) {
                                            return layertest::Rgba{20, 230, 230, 255};
                                          }),
                  classictest::placement(0.3, 0.6));
  // The layer is added directly rather than through openKind, which presents the session itself
  // and leaves no moment to put the cyan square below the adjustment. The square becomes layer 3
  // and the adjustment layer 4.
  KPLayerAdjustEditor::addWithTypeDelegate(17, nullptr);
  settle(0.5);
  const auto selective =
      std::dynamic_pointer_cast<KPLayerAdjustSelective>(layers().layerAtIndex(4)->getAdjustment());
  const auto panel = raised<KPAdjustSelectiveExtension>();
  ASSERT_TRUE(selective && panel && panel->isShown());
  EXPECT_EQ(bar()->getSettingNames(), (std::vector<std::string>{"Color Balance"}));
  EXPECT_DOUBLE_EQ(panel->angleRangeView()->angle(), 0);
  EXPECT_FLOAT_EQ(panel->intensitySlider()->value(), 0.2f);
  EXPECT_EQ(panel->containerView()->frame().size.width, 340);

  const auto& dial = *panel->angleRangeView();
  const plat::Point centre{dial.bounds().size.width / 2, dial.bounds().size.height / 2};
  // The finger moves along the horizontal through the centre, with moves at 15, -10, -35 and -60
  // points from it, so none lands on the centre itself, where there is no angle. It ends on the
  // left, half a turn from the start, which reads as 0.5 and matches cyan's hue of 180 degrees.
  dragIn(dial, {centre.x + 40, centre.y}, {centre.x - 60, centre.y});
  EXPECT_NEAR(selective->angle, 0.5, 1e-6);
  EXPECT_DOUBLE_EQ(selective->range, 0.5);
  // Saturation out of the selected colours.
  dragBy(*panel->saturationSlider()->thumbView(), 0, 300);
  EXPECT_LT(selective->saturation, 0.05);
  expectCanvasMatchesReference("cyan desaturated");
  screenshot("adjust_colour_range_cyan");

  // The cyan square lost its colour; the orange one kept it.
  auto& stack = layers();
  const auto flat = stack.getFlattenImage()->getPixelRepresentation();
  stack.layerAtIndex(4)->setHidden(true);
  const auto below = stack.getFlattenImage()->getPixelRepresentation();
  stack.layerAtIndex(4)->setHidden(false);
  const auto spread = [](const uint8_t* p) {
    // The gap between the largest and smallest channel measures how colourful a pixel is: 230 - 20
    // = 210 for the cyan square, 0 for a grey.
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
  };
  int cyanBefore = 0, cyanAfter = 0, orangeBefore = 0, orangeAfter = 0;
  for (int y = 0; y < flat->height(); ++y) {
    for (int x = 0; x < flat->width(); ++x) {
      const uint8_t* b = below->getPixelY(x, y);
      // Pixels are picked by their colour in the image without the adjustment, since the adjusted
      // one may no longer show which square they came from. The last match of each colour supplies
      // the numbers.
      const bool cyan = b[0] == 20 && b[1] == 230, orange = b[0] == 250 && b[1] == 140;
      if (cyan) cyanBefore = spread(b), cyanAfter = spread(flat->getPixelY(x, y));
      if (orange) orangeBefore = spread(b), orangeAfter = spread(flat->getPixelY(x, y));
    }
  }
  ASSERT_GT(cyanBefore, 0);
  // Without an orange pixel both of its numbers would stay 0 and the equality below would hold
  // without testing anything.
  ASSERT_GT(orangeBefore, 0);
  EXPECT_LT(cyanAfter, cyanBefore / 2);
  EXPECT_EQ(orangeAfter, orangeBefore);

  driver->tapView(*panel->invertCheckbox());
  EXPECT_TRUE(selective->invert);
  expectCanvasMatchesReference("inverted");
  tapReset();
  EXPECT_EQ(selective->getParams(), defaultsOf(17));
  EXPECT_DOUBLE_EQ(panel->angleRangeView()->angle(), 0);
  EXPECT_FALSE(panel->invertCheckbox()->checked());
  EXPECT_FLOAT_EQ(panel->saturationSlider()->value(), 0.5f);
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}
