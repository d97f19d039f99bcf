/*
 * Plays finger touches on a three-knob slider and an angle dial through a headless driver, then
 * checks their values and what they told their delegates. The recording delegates turn callbacks
 * into text with `callText`, so one vector comparison covers order, knob number and value to four
 * decimals. The slider tests share a fixture in which `makeTri` has to run first, because
 * `fingerAt` dereferences the slider it stores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ControlPanelFixture.h"
#include "platform/ui/ImageView.h"
#include "uikit/KPAngleSelector.h"
#include "uikit/oZTriSliderView.h"

using plat::Point;
using plat::Rect;
using plat::ui::HeadlessDriver;
using plat::ui::View;

namespace {

class RecordingTriDelegate : public oZTriSliderDelegate {
 public:
  std::vector<std::string> calls;
  // Knob numbers are not in left-to-right order: the tests below see 0 for the left knob, 1 for
  // the right and 2 for the middle.
  void sliderMovingKnobAtPosition(oZTriSliderView&, int knob, float position) override {
    calls.push_back(callText("moving " + std::to_string(knob), position));
  }
  void sliderMovedKnobAtPosition(oZTriSliderView&, int knob, float position) override {
    calls.push_back(callText("moved " + std::to_string(knob), position));
  }
};

class RecordingDialDelegate : public KPAngleSelectorDelegate {
 public:
  std::vector<std::string> calls;
  // Kept as raw doubles apart from `calls`, so the number of moves does not lengthen the
  // will/changed sequence and angles can be compared more finely than four decimals.
  std::vector<double> changing;
  void angleSelectorAngleWillChange(KPAngleSelector&, double angle) override {
    calls.push_back(callText("will", angle));
  }
  void angleSelectorAngleChanging(KPAngleSelector&, double angle) override { changing.push_back(angle); }
  void angleSelectorAngleChanged(KPAngleSelector&, double angle) override {
    calls.push_back(callText("changed", angle));
  }
};

class TriSliderTest : public ControlPanelTest {
 protected:
  // 225 wide, so the track is 200 points long; 200 tall, the knobs at the
  // bottom from y = 175.
  std::shared_ptr<oZTriSliderView> makeTri(HeadlessDriver& driver) {
    tri = place(driver, View::make<oZTriSliderView>(Rect{100, 100, 225, 200}));
    tri->setDelegate(recorder);
    return tri;
  }
  // A finger over the knob whose left edge would be at `value`.
  Point fingerAt(float value, double y = 187.5) const { return on(*tri, {value * 200 + 12.5, y}); }
  // One move per drag, so a drag that grabs a knob yields exactly one "moving" and one "moved"
  // entry.
  void drag(HeadlessDriver& driver, Point from, Point to) {
    const int finger = driver.touchDown(from);
    driver.touchMove(finger, to);
    driver.touchUp(finger);
  }

  std::shared_ptr<RecordingTriDelegate> recorder = std::make_shared<RecordingTriDelegate>();
  std::shared_ptr<oZTriSliderView> tri;
};

}  // namespace

TEST_F(TriSliderTest, FreshSliderHasKnobsAtZeroHalfAndOneWithTheMiddleOnTop) {
  HeadlessDriver driver;
  makeTri(driver);
  EXPECT_EQ(tri->leftSliderValue(), 0);
  EXPECT_EQ(tri->middleSliderValue(), 0.5f);
  EXPECT_EQ(tri->rightSliderValue(), 1);
  // The last subview is drawn over its siblings, so the middle knob stays visible where knobs
  // overlap.
  EXPECT_EQ(tri->subviews().back(), tri->middleSlider());
  // A value maps to the knob's left edge: 0.5 * 200 = 100 here, and 1 * 200 = 200 for the right
  // knob, whose 25 points then end at the view's width of 225.
  EXPECT_EQ(tri->middleSlider()->frame(), (Rect{100, 175, 25, 25}));
  EXPECT_EQ(tri->rightSlider()->frame(), (Rect{200, 175, 25, 25}));
}

TEST_F(TriSliderTest, DraggingTheLeftKnobKeepsTheMiddleRatioAndReportsDelegateNumbers) {
  HeadlessDriver driver;
  makeTri(driver);
  drag(driver, fingerAt(0), fingerAt(0.5f));
  EXPECT_EQ(tri->leftSliderValue(), 0.5f);
  // The middle knob stood halfway between 0 and 1 and stays halfway between 0.5 and 1. Its shift
  // is not reported; the delegate hears of the dragged knob alone.
  EXPECT_EQ(tri->middleSliderValue(), 0.75f);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"moving 0 0.5000", "moved 0 0.5000"}));

  recorder->calls.clear();
  drag(driver, fingerAt(1), fingerAt(0.9f));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"moving 1 0.9000", "moved 1 0.9000"}));
  // The middle knob kept its place halfway between the outer ones.
  EXPECT_NEAR(tri->middleSliderValue(), 0.7f, 1e-6);
}

// Neighbouring knobs stay at least 0.01 apart, and the outer two 0.02, which leaves room for the
// middle one. With the right knob at 1, the left stops at 0.98.
TEST_F(TriSliderTest, SettersClampKnobsApart) {
  HeadlessDriver driver;
  makeTri(driver);
  tri->setLeftSliderValue(1.5f);
  EXPECT_NEAR(tri->leftSliderValue(), 0.98f, 1e-6);
  // Back to 0, so that the middle knob's range is 0.01 to 0.99 in the next checks.
  tri->setLeftSliderValue(0);
  tri->setMiddleSliderValue(2);
  EXPECT_NEAR(tri->middleSliderValue(), 0.99f, 1e-6);
  tri->setMiddleSliderValue(-1);
  EXPECT_NEAR(tri->middleSliderValue(), 0.01f, 1e-6);
  tri->setRightSliderValue(-1);
  EXPECT_NEAR(tri->rightSliderValue(), 0.02f, 1e-6);
}

TEST_F(TriSliderTest, PiledKnobsLetTheMovableOneBeGrabbedFromFarAboveTheTrack) {
  HeadlessDriver driver;
  makeTri(driver);
  // Left at 0 and middle at 0.02: the middle knob is grabbed.
  tri->setMiddleSliderValue(0.02f);
  // The finger is at y = 10, 165 points above the knobs' top edge, and travels 56 points: 56 / 200
  // = 0.28, which takes the knob from 0.02 to 0.3.
  drag(driver, fingerAt(0.02f, 10), fingerAt(0.3f, 10));
  ASSERT_FALSE(recorder->calls.empty());
  EXPECT_EQ(recorder->calls.back(), "moved 2 0.3000");

  // Middle within 0.1 of both outer knobs and left not at the start: the
  // left knob is grabbed through the middle one.
  recorder->calls.clear();
  tri->setRightSliderValue(0.98f);
  // The left value goes in before the middle one, because moving an outer knob also shifts the
  // middle knob to keep its ratio.
  tri->setLeftSliderValue(0.88f);
  tri->setMiddleSliderValue(0.93f);
  // x = 190 lies on both the left knob (176 to 201) and the middle one (186 to 211), but short of
  // the right knob, which starts at 196.
  drag(driver, on(*tri, {190, 187.5}), on(*tri, {180, 187.5}));
  ASSERT_FALSE(recorder->calls.empty());
  EXPECT_EQ(recorder->calls.back().substr(0, 7), "moved 0");
}

TEST_F(TriSliderTest, HiddenMiddleKnobIsNeverGrabbedButFollowsTheOuterKnobs) {
  HeadlessDriver driver;
  makeTri(driver);
  tri->setHideMiddleSlider(true);
  EXPECT_TRUE(tri->middleSlider()->isHidden());
  // The touch lands at x = 112.5, the centre of the hidden knob and far from both outer ones, so
  // no knob may answer.
  drag(driver, fingerAt(0.5f), fingerAt(0.6f));
  EXPECT_TRUE(recorder->calls.empty());
  tri->setLeftSliderValue(0.5f);
  EXPECT_EQ(tri->middleSliderValue(), 0.75f);
}

TEST_F(ControlPanelTest, DialTurnsToFortyFiveDegreesAtMostAndReportsTheSequence) {
  HeadlessDriver driver;
  auto dial = place(driver, View::make<KPAngleSelector>(Rect{100, 100, 300, 60}));
  auto recorder = std::make_shared<RecordingDialDelegate>();
  dial->setDelegate(recorder);
  const int finger = driver.touchDown(on(*dial, {299, 30}));
  // Moving left turns the angle up. The six moves cover 299 points, about 1.57 radians at (pi / 2)
  // / 300 per point, so the last three lie past the pi / 4 limit and still report a change.
  for (double x = 250; x >= 0; x -= 50) driver.touchMove(finger, on(*dial, {x, 30}));
  driver.touchUp(finger);
  EXPECT_EQ(dial->angle(), std::numbers::pi / 4);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will 0.0000", "changed 0.7854"}));
  EXPECT_EQ(recorder->changing.size(), 6u);
  EXPECT_FALSE(dial->changing());
}

TEST_F(ControlPanelTest, DialPassesThroughTheZeroSnapWithOneTick) {
  HeadlessDriver driver;
  auto dial = place(driver, View::make<KPAngleSelector>(Rect{100, 100, 300, 60}));
  auto recorder = std::make_shared<RecordingDialDelegate>();
  dial->setDelegate(recorder);
  dial->setAngle(0.02);
  const int finger = driver.touchDown(on(*dial, {100, 30}));
  // Each point to the right turns the running angle down by (pi / 2) / 300.
  const double step = std::numbers::pi / 2 / 300;
  for (int x = 101; x <= 106; ++x) driver.touchMove(finger, on(*dial, {double(x), 30}));
  driver.touchUp(finger);
  ASSERT_EQ(recorder->changing.size(), 6u);
  // The step is about 0.00524, so the running angle goes 0.0148, 0.0095, 0.0043, -0.0009, -0.0062,
  // -0.0114. The middle four are reported as zero, the outer two as they are.
  const std::vector<double> expected = {0.02 - step, 0, 0, 0, 0, 0.02 - 6 * step};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(recorder->changing[i], expected[i], 1e-9) << i;
  EXPECT_EQ(recorder->changing[1], 0.0);
  // Four reports in a row are snapped, yet the tick sounds once for the whole pass.
  EXPECT_EQ(ticks(), 1u);
  // The running angle keeps adding up unsnapped beneath the reported one; otherwise small moves
  // could not leave zero again.
  EXPECT_NEAR(dial->runningAngle(), 0.02 - 6 * step, 1e-9);
}

TEST_F(ControlPanelTest, DialSetAngleAloneDoesNotRedraw) {
  HeadlessDriver driver;
  auto dial = place(driver, View::make<KPAngleSelector>(Rect{100, 100, 300, 60}));
  // Drawing once clears the pending redraw, so a flag found set afterwards could come only from
  // `setAngle`.
  driver.screenshot();
  ASSERT_FALSE(dial->needsDisplay());
  dial->setAngle(0.3);
  EXPECT_FALSE(dial->needsDisplay());
  EXPECT_EQ(dial->angle(), 0.3);
}
