// The controls of the Curve, Level, Balance, Mixer and Color Range panels
// on their own: the curve editor's touches and units, the Level
// composite and knob order, the ramps, the Mixer snap marks, the hue dial
// and the hosts' reset.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "adjust/KPAdjustBalanceExtension.h"
#include "adjust/KPAdjustBalanceSettings.h"
#include "adjust/KPAdjustCurveExtension.h"
#include "adjust/KPAdjustLevelsExtension.h"
#include "adjust/KPAdjustMixerExtension.h"
#include "adjust/KPAdjustSelectiveExtension.h"
#include "adjust/KPAdjustSelectiveSettings.h"
#include "adjust/KPAdjustTrackImages.h"
#include "adjust/KPAngleRangeView.h"
#include "adjust/KPColorCircleView.h"
#include "adjust/KPLayerAdjustBalance.h"
#include "adjust/KPLayerAdjustCurve.h"
#include "adjust/KPLayerAdjustLevels.h"
#include "adjust/KPLayerAdjustSelective.h"
#include "adjust/oZCurveControlView.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/FeatureScreenTest.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"
#include "uikit/oZTriSliderView.h"
#include "uikit/oZVSlider.h"

namespace {

using testsupport::RecordingSettingsHost;

// Fixture for panels used outside their usual bars. One recording host serves every panel of a
// test, so its list of calls keeps growing until the test clears it.
class PanelControlsTest : public FeatureScreenTest {
 protected:
  // The host and the adjustment are set before the view is first asked for, and the view then
  // joins the screen. The caller must keep the returned panel for as long as it uses its controls.
  template <class Panel>
  std::shared_ptr<Panel> loaded(const std::shared_ptr<KPLayerAdjust>& adjust) {
    auto panel = plat::ui::ViewController::make<Panel>();
    panel->setDelegate(host);
    panel->setAdjust(adjust);
    screen->view()->addSubview(panel->view());
    return panel;
  }

  // A single touch on a view, driven by hand so that its times are exact.
  struct Finger {
    // Not owned: the view has to outlive the finger.
    plat::ui::View* view;
    std::shared_ptr<plat::ui::Touch> touch;
    void begin() { view->touchesBeganWithEvent({touch}, plat::ui::Event(0, {touch})); }
    // Points are in the view's own coordinates and are converted before the touch is updated. The
    // events carry time 0, so in the curve tests only the editor's virtual clock decides whether a
    // move comes too early.
    void move(plat::Point p) {
      touch->update(plat::ui::TouchPhase::Moved, view->convertPointToView(p, nullptr), 0);
      view->touchesMovedWithEvent({touch}, plat::ui::Event(0, {touch}));
    }
    void end(plat::Point p) {
      touch->update(plat::ui::TouchPhase::Ended, view->convertPointToView(p, nullptr), 0);
      view->touchesEndedWithEvent({touch}, plat::ui::Event(0, {touch}));
    }
  };
  // Only builds the touch; nothing reaches the view until begin() is called.
  static Finger fingerAt(plat::ui::View& view, plat::Point p) {
    return {&view, std::make_shared<plat::ui::Touch>(view.convertPointToView(p, nullptr), 0)};
  }

  std::shared_ptr<RecordingSettingsHost> host = std::make_shared<RecordingSettingsHost>();
};

// Keeps the reports in order of arrival, so that a dropped move shows up as a missing entry.
class RecordingCurveHost : public oZCurveControlViewDelegate {
 public:
  std::vector<std::string> calls;
  void curveControlViewStart(oZCurveControlView&) override { calls.push_back("start"); }
  void curveControlViewMove(oZCurveControlView&) override { calls.push_back("move"); }
  void curveControlViewEnd(oZCurveControlView&) override { calls.push_back("end"); }
  void curveControlViewCancel(oZCurveControlView&) override { calls.push_back("cancel"); }
};

}  // namespace

// ---- Curve editor

// At most one move per 1000/55 ms, or per 1000/15 ms on a slow device (one
// without a high-density screen); a dropped move is not reported.
TEST_F(PanelControlsTest, TheCurveEditorThrottlesMovesByDeviceClass) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    // The screen goes before the driver it was made under, and the old driver goes before the new
    // one is built. Assigning the new driver directly would construct it while the old one was
    // still alive.
    screen.reset();
    driver.reset();
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{kPhone, plat::InterfaceIdiom::Phone, scale});
    // About 18 ms at scale 2 and 67 ms at scale 1.
    const double gap = scale > 1 ? 1.0 / 55 : 1.0 / 15;
    ASSERT_EQ(oZCommon::isSlowProcessor(), scale == 1);
    auto editor = plat::ui::View::make<oZCurveControlView>(plat::Rect{0, 0, 240, 240});
    auto clock = std::make_shared<plat::VirtualClock>(50);
    editor->setClock(clock);
    auto curveHost = std::make_shared<RecordingCurveHost>();
    editor->setDelegate(curveHost);
    // The touch lands far from both end points, so it inserts an inner point, which becomes number
    // 1.
    auto finger = fingerAt(*editor, editor->logicalToPhysical({120, 120}));
    finger.begin();
    clock->advance(gap - 0.002);
    finger.move(editor->logicalToPhysical({120, 60}));
    // This move comes 2 ms too early and the point stays at 120. The next comes 2 ms after the
    // limit and is taken, which also shows that a dropped move does not restart the wait.
    EXPECT_EQ(editor->theCurve().getControlPoint(1).y, 120);
    clock->advance(0.004);
    finger.move(editor->logicalToPhysical({120, 50}));
    EXPECT_EQ(editor->theCurve().getControlPoint(1).y, 50);
    clock->advance(gap - 0.002);
    finger.move(editor->logicalToPhysical({120, 40}));
    finger.end(editor->logicalToPhysical({120, 40}));
    // The wait now counts from the accepted move, so 40 is dropped. Lifting the finger at 40 does
    // not apply it either, and the host hears of one move in all.
    EXPECT_EQ(editor->theCurve().getControlPoint(1).y, 50);
    EXPECT_EQ(curveHost->calls, (std::vector<std::string>{"start", "move", "end"}));
  }
}

TEST_F(PanelControlsTest, TheCurveEditorGrabsInsertsThrottlesAndRemoves) {
  auto editor = plat::ui::View::make<oZCurveControlView>(plat::Rect{20, 200, 310, 310});
  screen->view()->addSubview(editor);
  auto clock = std::make_shared<plat::VirtualClock>(100);
  editor->setClock(clock);
  auto curveHost = std::make_shared<RecordingCurveHost>();
  editor->setDelegate(curveHost);
  const double h = editor->editingHeight();
  // The editing area is 10 units smaller than the view, and every coordinate below is worked out
  // for 300, so the test stops here if that changes.
  ASSERT_EQ(h, 300);
  EXPECT_EQ(editor->theCurve().getLastControlPoint(), (plat::Point{300, 300}));
  // Logical coordinates start at the bottom left with y upwards, unlike the view's own.
  const auto at = [&](double x, double y) { return editor->logicalToPhysical({x, y}); };

  // A touch 20 units from the top-right point grabs it; moving it to the
  // top-right corner shows 255, 255 in the moving format.
  auto finger = fingerAt(*editor, at(290, 285));
  finger.begin();
  EXPECT_EQ(editor->movingPointIndex(), 1);
  clock->advance(0.1);
  finger.move(at(250, 400));
  // The last point keeps its x of 300 whatever the finger does, and the y of 400 is held at 300.
  EXPECT_EQ(editor->theCurve().getLastControlPoint(), (plat::Point{300, 300}));
  EXPECT_EQ(editor->valuesLabel()->text(), "In: 255 , Out: 255");
  EXPECT_EQ(editor->valuesLabel()->alpha(), 0);
  finger.end(at(250, 400));
  EXPECT_EQ(curveHost->calls, (std::vector<std::string>{"start", "move", "end"}));

  // Far from both ends: inserted where it lands, then kept 30 units from
  // its neighbours and within 0..h.
  finger = fingerAt(*editor, at(150, 100));
  finger.begin();
  ASSERT_EQ(editor->movingPointIndex(), 1);
  EXPECT_NEAR(editor->theCurve().getControlPoint(1).x, 150, 1e-9);
  // 150 / 300 * 255 = 127.5 is truncated to 127, and 100 / 300 * 255 = 85. The text at the start
  // of a touch has a different separator and padding from the one shown while moving.
  EXPECT_EQ(editor->valuesLabel()->text(), "In: 127 : Out:  85");
  clock->advance(0.1);
  finger.move(at(295, 400));
  // The neighbour on the right is at 300, so x stops at 300 - 30 = 270, and y stops at the top
  // edge.
  EXPECT_EQ(editor->theCurve().getControlPoint(1), (plat::Point{270, 300}));
  finger.end(at(295, 290));
  // The first point follows only vertically.
  finger = fingerAt(*editor, at(2, 2));
  finger.begin();
  clock->advance(0.1);
  finger.move(at(60, 120));
  EXPECT_EQ(editor->theCurve().getControlPoint(0), (plat::Point{0, 120}));
  // Lifted above the view: an end point stays...
  finger.end({60, -20});
  EXPECT_EQ(editor->theCurve().getControlPointCount(), 3);
  // ...an inner point goes.
  finger = fingerAt(*editor, at(270, 300));
  finger.begin();
  // Six units above the view removes the point and four units, tried below, does not, so the limit
  // for removal lies between the two.
  finger.end({150, -6});
  EXPECT_EQ(editor->theCurve().getControlPointCount(), 2);
  finger = fingerAt(*editor, at(150, 150));
  finger.begin();
  finger.end({150, -4});
  // The touch at (150, 150) had inserted a third point, and it survives the lift.
  EXPECT_EQ(editor->theCurve().getControlPointCount(), 3);
  driver->advance(0.6);
  screenshot("adjust_curve_editor");

  // With 8 points a touch far from all of them picks and moves nothing,
  // but every report still arrives.
  for (double x : {40.0, 80.0, 120.0, 200.0, 240.0}) editor->theCurve().insertPoint({x, x});
  ASSERT_EQ(editor->theCurve().getControlPointCount(), 8);
  curveHost->calls.clear();
  // Only 15 units from the point at x 150 horizontally, but 130 below it: being close in x alone
  // must not be enough to grab a point.
  finger = fingerAt(*editor, at(165, 20));
  finger.begin();
  EXPECT_EQ(editor->movingPointIndex(), -1);
  clock->advance(0.1);
  finger.move(at(165, 60));
  finger.end(at(165, 60));
  EXPECT_EQ(editor->theCurve().getControlPointCount(), 8);
  EXPECT_EQ(curveHost->calls, (std::vector<std::string>{"start", "move", "end"}));
}

TEST_F(PanelControlsTest, TheCurvePanelLoadsAndWritesTheListsInEditorUnits) {
  auto layer = KPLayer::initWithAdjustmentTypeBaseSize(4, {64, 64});
  const auto curve = std::dynamic_pointer_cast<KPLayerAdjustCurve>(layer->getAdjustment());
  auto panel = loaded<KPAdjustCurveExtension>(curve);
  // The lists run from 0 to 255 and the editor from 0 to 230, so loading scales by 230 / 255 and
  // writing back scales the other way.
  ASSERT_EQ(panel->curveView(0)->editingHeight(), 230);
  curve->greenPoints = {0, 0, 128, 64, 255, 255};
  curve->bluePoints = {0, 0, 255};  // odd: ignored
  curve->valuePoints = {0, 255};    // too short: ignored
  panel->syncSliders();
  const oZCurve& green = panel->curve(2);
  ASSERT_EQ(green.getControlPointCount(), 3);
  // 128 * 230 / 255 = 115.45098 and 64 * 230 / 255 = 57.72549.
  EXPECT_FLOAT_EQ(float(green.getControlPoint(1).x), 115.45098f);
  EXPECT_FLOAT_EQ(float(green.getControlPoint(1).y), 57.72549f);
  EXPECT_FLOAT_EQ(float(green.getControlPoint(2).x), 230);
  // Curve 0 is the value curve and curve 3 is blue. Their lists were refused, so both still have
  // the two points of the plain diagonal.
  EXPECT_EQ(panel->curve(3).getControlPointCount(), 2);
  EXPECT_EQ(panel->curve(0).getControlPointCount(), 2);
  // The editor draws the loaded curve in green.
  const auto drawn = panel->curveView(2)->snapshot(1);
  // Pixels are four bytes each, starting with red, green and blue. One counts as green when its
  // green is above 200 and the other two are below 80, which leaves out the greys and blended
  // edges.
  int greenPixels = 0;
  for (size_t i = 0; i + 3 < drawn.pixels().size(); i += 4)
    greenPixels += drawn.pixels()[i + 1] > 200 && drawn.pixels()[i] < 80 && drawn.pixels()[i + 2] < 80;
  EXPECT_GT(greenPixels, 300);
  // Writing rewrites all four lists; green comes back unchanged.
  curve->currentChannel = 2;
  // The channel is a plain field, so the panel takes it up only on the next sync. The editor of
  // the chosen channel then accepts touches, while the others are dimmed and ignore them.
  panel->syncSliders();
  EXPECT_TRUE(panel->curveView(2)->isUserInteractionEnabled());
  EXPECT_FALSE(panel->curveView(0)->isUserInteractionEnabled());
  EXPECT_EQ(panel->curveView(0)->alpha(), 0.2);
  panel->updateParams();
  // The trip to editor units and back must return exactly 128 and 64; a small error here would
  // grow each time a panel is opened and written.
  EXPECT_EQ(curve->greenPoints, (std::vector<double>{0, 0, 128, 64, 255, 255}));
  // The refused lists are replaced by the diagonals their editors were showing.
  EXPECT_EQ(curve->bluePoints, (std::vector<double>{0, 0, 255, 255}));
  EXPECT_EQ(curve->valuePoints, (std::vector<double>{0, 0, 255, 255}));

  // A red list ending at x 0 would scale by 255 / 0: the editing height
  // stands in, and the lists stay finite.
  curve->redPoints = {0, 0, 0, 255};
  panel->syncSliders();
  panel->updateParams();
  EXPECT_EQ(curve->redPoints, (std::vector<double>{0, 0, 0, 255}));
  EXPECT_EQ(curve->greenPoints, (std::vector<double>{0, 0, 128, 64, 255, 255}));
  // With a normal end point again the usual scale must return, leaving no trace of the substitute
  // in the green list.
  curve->redPoints = {0, 0, 255, 255};
  panel->syncSliders();
  panel->updateParams();
  EXPECT_EQ(curve->greenPoints, (std::vector<double>{0, 0, 128, 64, 255, 255}));
}

// ---- Level

TEST_F(PanelControlsTest, TheLevelCompositeHidesTheLayerAndThoseAboveForTheCallOnly) {
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  // Builds a layer filled with one opaque colour, so that the composite's colour tells which
  // layers took part.
  const auto solid = [](float r, float g, float b, plat::Size size) {
    auto image = KPMetalImage::createWithSize(size);
    image->fillWithColorRedGreenBlueAlphaChannels(r, g, b, 1, 0xF);
    auto layer = KPLayer::initDummyWithImage(image, nullptr);
    oZBlendInfo place = oZBlendInfoMakeDefault();
    layer->setBlendInfo(place);
    return layer;
  };
  stack.addLayer(solid(1, 0, 0, {40, 20}));  // photo
  stack.addLayer(solid(0, 1, 0, {40, 20}));  // hidden photo
  stack.addLayer(solid(0, 0, 1, {40, 20}));  // the adjustment's place
  stack.addLayer(solid(1, 1, 1, {40, 20}));  // above: hidden already
  stack.addLayer(solid(1, 1, 0, {40, 20}));  // above
  stack.updateBaseSize({40, 20});
  stack.layerAtIndex(1)->setHidden(true);
  stack.layerAtIndex(3)->setHidden(true);
  // Cleared after the layers are set up, so that the check at the end speaks only for the
  // composite call.
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(false);
  // Index 2 is the adjustment's place, so only layers 0 and 1 may contribute.
  const auto composite = KPAdjustLevelsExtension::compositeBeneath(stack, 2, 1024);
  ASSERT_TRUE(composite);
  const auto pixels = composite->getPixelRepresentation();
  const uint8_t* p = pixels->getPixelY(pixels->width() / 2, pixels->height() / 2);
  // Pure red means that the green layer stayed hidden and that the blue and yellow ones, both
  // visible before the call, were left out.
  EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{255, 0, 0}));
  // Layers 1 and 3 were hidden beforehand and must remain so: showing every layer again after the
  // call would pass for 2 and 4 but fail here.
  const std::array<bool, 5> hidden{false, true, false, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(stack.layerAtIndex(i)->hidden(), hidden[size_t(i)]) << i;
  EXPECT_FALSE(KPDataUIInterface::getDataUIInterface()->needsRender());
}

TEST_F(PanelControlsTest, LevelKnobsLandOnTheStoredValuesWhateverTheChannelBefore) {
  auto levels = std::make_shared<KPLayerAdjustLevels>();
  // Red's white point of 0.3 lies below green's black point of 0.5, so the two sets of knobs do
  // not overlap. If a knob were held back by a neighbour still at the previous channel's value, it
  // would land in the wrong place.
  levels->inLevels[0] = {0, 0.15, 0.3};  // red: white point 0.3
  levels->inLevels[1] = {0.5, 0.75, 1};  // green: black point 0.5
  levels->outLevels[1] = {0.25, 0.75};
  auto panel = loaded<KPAdjustLevelsExtension>(levels);
  const auto& input = *panel->trisliderView();
  // Repeating the pair covers the switch in both directions.
  for (int64_t channel : {1, 2, 1, 2}) {
    SCOPED_TRACE(channel);
    levels->currentChannel = channel;
    panel->syncSliders();
    // Channels 1 and 2 are entries 0 and 1 of the stored levels.
    const auto& in = levels->inLevels[size_t(channel - 1)];
    EXPECT_FLOAT_EQ(input.leftSliderValue(), float(in.low));
    EXPECT_FLOAT_EQ(input.middleSliderValue(), float(in.mid));
    EXPECT_FLOAT_EQ(input.rightSliderValue(), float(in.high));
  }
  EXPECT_FLOAT_EQ(panel->bisliderView()->leftSliderValue(), 0.25f);
  // A move on the output slider must leave the input levels of the same channel as they are.
  panel->sliderMovedKnobAtPosition(*panel->bisliderView(), 0, 0.25f);
  EXPECT_DOUBLE_EQ(levels->inLevels[1].low, 0.5);
  EXPECT_DOUBLE_EQ(levels->inLevels[1].high, 1);
  // One entry for the whole test so far: the knob move reports, while the syncs in the loop stay
  // silent.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed:0"}));
  // A channel out of range shows the reset values and writes nothing.
  levels->currentChannel = 7;
  panel->syncSliders();
  EXPECT_FLOAT_EQ(input.rightSliderValue(), 1);
  // Taken after the sync, so that the comparison covers fillParams alone.
  const plat::Value before = levels->getParams();
  panel->fillParams();
  EXPECT_EQ(levels->getParams(), before);
}

// ---- Ramps

TEST_F(PanelControlsTest, RampsFollowTheirIntegerFormulas) {
  const auto blue =
      KPAdjustLevelsExtension::createImageFromColorToColor({{0, 0, 0, 255}}, {{0, 160, 255, 255}});
  ASSERT_EQ(blue.size(), (plat::Size{100, 1}));
  const uint8_t* last = blue.getPixelY(99, 0);
  // Pixel i stands at i / 100 of the way, so the last one stops short of the end colour: 160 * 99
  // / 100 = 158.4 gives 158, and 255 * 99 / 100 = 252.45 gives 252.
  EXPECT_EQ((std::array<int, 3>{last[0], last[1], last[2]}), (std::array<int, 3>{0, 158, 252}));
  const auto balance = adjusttracks::horizontalRamp({{0, 255, 255, 255}}, {{255, 0, 0, 255}}, 2);
  struct Case {
    int i;
    std::array<int, 3> rgb;
  };
  // At 50 both colours contribute 127.5, truncated to 127. At 99 the falling channels have 255 -
  // 252.45 = 2.55 left, which gives 2.
  for (const Case c : {Case{0, {0, 255, 255}}, Case{50, {127, 127, 127}}, Case{99, {252, 2, 2}}}) {
    const uint8_t* p = balance.getPixelY(c.i, 1);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), c.rgb) << c.i;
  }
  struct Track {
    oZImage image;
    int row;
    std::array<int, 3> rgb;
  };
  // These tracks run down the rows. Saturation goes from pure red at row 0 to mid grey at row 255:
  // at row 100 red is 255 - 127 * 100 / 255 = 205.2 and the others are 128 * 100 / 255 = 50.2.
  // Intensity is 255 minus the row, so row 51 gives 204.
  Track tracks[] = {{adjusttracks::hueTrack(), 0, {255, 0, 0}},
                    {adjusttracks::saturationTrack(), 255, {128, 128, 128}},
                    {adjusttracks::saturationTrack(), 100, {205, 50, 50}},
                    {adjusttracks::intensityTrack(), 51, {204, 204, 204}}};
  for (const auto& t : tracks) {
    const uint8_t* p = t.image.getPixelY(1, t.row);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), t.rgb) << t.row;
  }
}

// ---- Mixer

TEST_F(PanelControlsTest, MixerSnapMarksFollowTheNearestAndTiesKeepTheirs) {
  auto slider = plat::ui::View::make<oZSlider>(plat::Rect{0, 0, 300, 40});
  slider->setMinValueMaxScaleBias(0, 1, 400, -0.5f);
  // The cases share one slider and depend on their order. 0.375 lies exactly between the marks
  // 0.25 and 0.5: at first it sets no snap, but after 0.3 has chosen 0.25 it keeps that one. In
  // the same way 0.625 keeps the 0.5 chosen by 0.45.
  struct Case {
    float value;
    bool enabled;
    float snap;
  };
  // A tie with no snap point yet sets none.
  for (const Case c : {Case{0.375f, false, 0}, Case{0.3f, true, 0.25f}, Case{0.375f, true, 0.25f},
                       Case{0.45f, true, 0.5f}, Case{0.625f, true, 0.5f}, Case{0.9f, true, 0.75f}}) {
    slider->setValue(c.value);
    KPAdjustMixerExtension::updateSnapForSlider(*slider);
    EXPECT_EQ(slider->enableSnap(), c.enabled) << c.value;
    if (c.enabled) {
      EXPECT_FLOAT_EQ(slider->snapAt(), c.snap) << c.value;
    }
  }
}

// ---- Color Range

TEST_F(PanelControlsTest, TheDialAngleAndTheWrittenFraction) {
  auto selective = std::make_shared<KPLayerAdjustSelective>();
  auto panel = loaded<KPAdjustSelectiveExtension>(selective);
  auto& dial = *panel->angleRangeView();
  const plat::Size size = dial.bounds().size;
  const double cx = size.width / 2, cy = size.height / 2;
  const double pi = std::numbers::pi;
  struct Case {
    plat::Point at;
    double angle;
    double written;
  };
  const Case cases[] = {
      {{cx + 50, cy}, 0, 0},           // 3 o'clock, red
      {{cx, cy - 80}, -pi / 2, 0.75},  // 12 o'clock, on the centre line
      {{cx - 50, cy}, pi, 0.5},        // 9 o'clock, cyan
      {{cx, cy + 60}, pi / 2, 0.25},   // 6 o'clock
  };
  for (const auto& c : cases) {
    // The view's y grows downwards, so angles increase clockwise from 3 o'clock.
    dial.setAngle(dial.angleForPoint(c.at));
    EXPECT_NEAR(dial.angle(), c.angle, 1e-4) << c.at.x << "," << c.at.y;
    panel->updateParams();
    // The stored value is a fraction of a full turn, wrapped into 0 up to but not including 1: -pi
    // / 2 is -0.25 of a turn and is written as 0.75.
    EXPECT_NEAR(selective->angle, c.written, 1e-4);
    EXPECT_GE(selective->angle, 0);
    EXPECT_LT(selective->angle, 1);
  }
  // A hair either side of the centre line, far above.
  EXPECT_LT(dial.angleForPoint({cx - 0.01, cy - 1000}), 3 * pi / 2);
  // An offset of 0.01 at a distance of 1000 is about 1e-5 radians. Just left of the line the angle
  // approaches 3 * pi / 2, whereas on the line it is -pi / 2, so the jump in the dial's range sits
  // at 12 o'clock.
  EXPECT_GT(dial.angleForPoint({cx - 0.01, cy - 1000}), 3 * pi / 2 - 1e-3);
  dial.setAngle(dial.angleForPoint({cx + 0.01, cy - 1000}));
  panel->updateParams();
  // Just right of the line the angle is slightly above -pi / 2, and the wrapped fraction continues
  // from 0.75 without a jump.
  EXPECT_GT(selective->angle, 0.75);
  EXPECT_LT(selective->angle, 0.75 + 1e-4);
}

TEST_F(PanelControlsTest, TheContainerWidthRuleRunsOnEveryLayout) {
  auto panel = loaded<KPAdjustSelectiveExtension>(std::make_shared<KPLayerAdjustSelective>());
  panel->view()->setFrame({0, 100, 600, KPAdjustSelectiveExtension::kHeight});
  auto& container = *panel->containerView();
  struct Case {
    double width, expected;
  };
  for (const Case c : {Case{414, 375}, Case{375, 340}, Case{330, 340}, Case{300, 300}}) {
    // The frame is set anew for each case because the rule starts from the current width: 414
    // becomes 375, and 375 fed in again would become 340.
    container.setFrame({7, 4, c.width, 176});
    panel->viewDidLayoutSubviews();
    EXPECT_EQ(container.frame().size.width, c.expected) << c.width;
    // A width the rule changes also centres the container in the 600 wide panel, so 340 gives x =
    // 130. A width it leaves alone keeps x at 7.
    EXPECT_EQ(container.frame().origin.x, c.expected == c.width ? 7 : (600 - c.expected) / 2) << c.width;
    EXPECT_EQ(container.frame().origin.y, 4);
  }
}

TEST_F(PanelControlsTest, TheRingPutsRedAtThreeOClockAndRunsClockwise) {
  auto circle = plat::ui::View::make<KPColorCircleView>(plat::Rect{0, 0, 200, 200});
  const auto image = circle->snapshot(1);
  // The pixel arithmetic below assumes rows of exactly 200 pixels.
  ASSERT_EQ(image.pixelWidth(), 200);
  const auto pixel = [&](int x, int y) {
    const auto p = image.pixels().subspan(size_t((y * 200 + x) * 4), 4);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
    // Twelve steps per channel allow for a sample that does not fall exactly on the named hue.
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(a[k] - b[k]) > 12) return false;
    return true;
  };
  EXPECT_PRED2(near, pixel(175, 100), (std::array<int, 3>{255, 0, 0}));    // 3 o'clock
  // The samples lie 75 pixels from the centre, on the ring. A ring running the other way would
  // swap this colour with the one at 12 o'clock.
  EXPECT_PRED2(near, pixel(100, 175), (std::array<int, 3>{128, 255, 0}));  // 6 o'clock
  EXPECT_PRED2(near, pixel(25, 100), (std::array<int, 3>{0, 255, 255}));   // 9 o'clock
  EXPECT_PRED2(near, pixel(100, 25), (std::array<int, 3>{128, 0, 255}));   // 12 o'clock
  // The fourth byte is alpha, so the centre has to be fully transparent.
  EXPECT_EQ(image.pixels()[size_t((100 * 200 + 100) * 4 + 3)], 0);         // the hole
}

// ---- Hosts

TEST_F(PanelControlsTest, AHostResetReportsOnceAndLeavesTheControlsOnTheDefaults) {
  auto balance = std::make_shared<KPLayerAdjustBalance>();
  auto selective = std::make_shared<KPLayerAdjustSelective>();
  struct Case {
    std::shared_ptr<KPAdjustExtendedBar> bar;
    std::shared_ptr<KPLayerAdjust> adjust;
  };
  auto balanceBar = plat::ui::ViewController::make<KPAdjustBalanceSettings>();
  auto selectiveBar = plat::ui::ViewController::make<KPAdjustSelectiveSettings>();
  // Each adjustment starts away from its defaults, so a reset that did nothing would be noticed.
  balance->currentTone = 1;
  balance->midGreen = 0.9;
  selective->angle = 0.4;
  selective->invert = true;
  for (const Case& c : {Case{balanceBar, balance}, Case{selectiveBar, selective}}) {
    // Both bars report to the same host, so the calls of the first must not count towards the
    // second.
    host->calls.clear();
    c.bar->setDelegate(host);
    c.bar->setAdjust(c.adjust);
    c.bar->view()->setFrame({0, 540, 375, 124});
    screen->view()->addSubview(c.bar->view());
    EXPECT_EQ(c.bar->getSettingNames(), (std::vector<std::string>{"Color Balance"}));
    c.bar->showExtendedSettingsIfRequired();
    driver->advance(0.6);
    c.bar->resetSettings();
    // One report for the whole reset, however many values and controls it changes.
    EXPECT_EQ(host->calls.size(), 1u);
    // A newly created object of the same type supplies the defaults, so the test keeps no list of
    // its own.
    EXPECT_EQ(c.adjust->getParams(), KPLayerAdjust::createAdjustObjectForType(c.adjust->type())->getParams());
  }
  const auto balancePanel = std::dynamic_pointer_cast<KPAdjustBalanceExtension>(balanceBar->getSettings());
  // The tone was 1 before the reset, so the segment and the sliders must have been reloaded from
  // the adjustment and not just the stored values changed.
  EXPECT_EQ(balancePanel->segment()->selectedSegmentIndex(), 0u);
  EXPECT_FLOAT_EQ(balancePanel->slider(1)->value(), 0.5f);
  const auto rangePanel = std::dynamic_pointer_cast<KPAdjustSelectiveExtension>(selectiveBar->getSettings());
  EXPECT_EQ(rangePanel->angleRangeView()->angle(), 0);
  EXPECT_FALSE(rangePanel->invertCheckbox()->checked());
}
