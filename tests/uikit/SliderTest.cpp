/*
 * Drives the horizontal and upright sliders with simulated touches and checks value, knob, bubble
 * and delegate calls together. A recording delegate turns each call into a line of text, so a test
 * can compare the whole sequence: willChange, then changing for each accepted move, then changed
 * or cancelled. The expected numbers rest on fixed slider sizes, so the helpers below hold for
 * those sizes only.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlPanelFixture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/oZSlider.h"
#include "uikit/oZVSlider.h"

using plat::Point;
using plat::Rect;
using plat::ui::HeadlessDriver;
using plat::ui::View;

namespace {

// Serves both kinds of slider, the overloads being told apart by the slider's type. For the
// upright slider the changing and changed calls carry the value, while formatting and vetoing
// receive the internal quantity.
class RecordingSliderDelegate : public oZSliderDelegate, public oZVSliderDelegate {
 public:
  std::vector<std::string> calls;
  bool formats = false;
  bool vetoes = false;
  // The limit itself is still allowed. At 1 it lets the whole range from 0 to 1 through.
  float vetoAbove = 1;

  void sliderValueWillChange(oZSlider&) override { calls.push_back("willChange"); }
  void sliderValueChanging(oZSlider&, float value) override { calls.push_back(callText("changing", value)); }
  void sliderValueChanged(oZSlider&, float value) override { calls.push_back(callText("changed", value)); }
  void sliderCancelled(oZSlider&) override { calls.push_back("cancelled"); }
  // The function takes no slider, so this one flag switches formatting for both kinds.
  bool handlesSliderFormatValue() const override { return formats; }
  std::optional<std::string> sliderFormatValue(oZSlider&, float value) override {
    return callText("v", value);
  }
  bool handlesSliderShouldValueChangeTo() const override { return vetoes; }
  bool sliderShouldValueChangeTo(oZSlider&, float candidate) override { return candidate <= vetoAbove; }

  void sliderValueWillChange(oZVSlider&) override { calls.push_back("willChange"); }
  void sliderValueChanging(oZVSlider&, float value) override { calls.push_back(callText("changing", value)); }
  void sliderValueChanged(oZVSlider&, float value) override { calls.push_back(callText("changed", value)); }
  std::optional<std::string> sliderFormatValue(oZVSlider&, float internal) override {
    return callText("internal", internal);
  }
  bool sliderShouldValueChangeTo(oZVSlider&, float internal) override { return internal <= vetoAbove; }
};

class SliderTest : public ControlPanelTest {
 protected:
  // 300 by 40 with padding 12: the knob's left edge is at 12 + 270 v and the
  // track is 276 points long, so a finger moving 27.6 points moves v by 0.1.
  std::shared_ptr<oZSlider> makeSlider(HeadlessDriver& driver) {
    slider = place(driver, View::make<oZSlider>(Rect{100, 100, 300, 40}));
    slider->setMinValueMaxScaleBias(0, 1, 100, 0);
    // Setting the range does not redraw the knob, so a setValue follows it. The delegate is
    // attached last and hears nothing of the setup.
    slider->setValue(0.5f);
    slider->setDelegate(recorder);
    return slider;
  }

  // Centre of the knob, which is 6 wide and 21 high: half its width added to the left edge 12
  // gives 15, and half its height added to the top 10 gives 20.5. At 0.5 that is x = 150. The
  // slider field must be set first.
  Point knobAt(float value) const { return on(*slider, {15 + 270 * value, 20.5}); }

  std::shared_ptr<RecordingSliderDelegate> recorder = std::make_shared<RecordingSliderDelegate>();
  std::shared_ptr<oZSlider> slider;
};

}  // namespace

TEST_F(SliderTest, FreshSliderShowsZeroToOneWithTheKnobInTheMiddle) {
  HeadlessDriver driver;
  auto fresh = place(driver, View::make<oZSlider>(Rect{100, 100, 300, 40}));
  EXPECT_EQ(fresh->min(), 0);
  EXPECT_EQ(fresh->max(), 1);
  EXPECT_EQ(fresh->value(), 0.5f);
  // The 300 points lose 12 at each end and 6 for the knob, leaving 270 of travel: 12 + 270 x 0.5 =
  // 147.
  EXPECT_EQ(fresh->thumbView()->frame(), (Rect{147, 10, 6, 21}));
  // The track halves meet at the knob's centre line.
  EXPECT_EQ(fresh->leadingBar()->frame(), (Rect{12, 19.5, 138, 2}));
  EXPECT_EQ(fresh->trailingBar()->frame(), (Rect{150, 19.5, 138, 2}));
  EXPECT_EQ(fresh->valueLabelCover()->frame(), (Rect{147 - 32, 10 - 50, 86, 56}));
  EXPECT_EQ(fresh->valueLabelCover()->alpha(), 0);
}

TEST_F(SliderTest, DragReportsWillChangeChangingAndChangedAndTheBubbleFollows) {
  HeadlessDriver driver;
  makeSlider(driver);
  const int finger = driver.touchDown(knobAt(0.5f));
  EXPECT_EQ(slider->valueLabelCover()->superview().get(), slider.get());
  EXPECT_EQ(slider->valueLabel()->text(), "50.0");
  driver.touchMove(finger, shifted(knobAt(0.5f), 27.6, 0));
  EXPECT_EQ(slider->valueLabel()->text(), "60.0");
  EXPECT_NEAR(slider->valueLabelCover()->frame().origin.x, 12 + 270 * 0.6 - 32, 1e-3);
  driver.touchUp(finger);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willChange", "changing 0.6000", "changed 0.6000"}));
  // The bubble stays in the view tree for a moment after the release, so its removal is checked
  // only after some time has passed.
  driver.advance(0.3);
  EXPECT_EQ(slider->valueLabelCover()->superview(), nullptr);
}

TEST_F(SliderTest, DragPastTheEndHoldsTheEndUntilTheFingerIsBackOverTheControl) {
  HeadlessDriver driver;
  makeSlider(driver);
  const Point start = knobAt(0.5f);
  const int finger = driver.touchDown(start);
  // From 150, the moves to 200 and 250 raise the value to about 0.68 and 0.86, and 300 would pass
  // 1 and is held there. 350 and 320 lie outside the 300-point control and change nothing, even
  // though the last one moves back.
  for (double x : {200.0, 250.0, 300.0, 350.0, 320.0}) driver.touchMove(finger, on(*slider, {x, 20}));
  EXPECT_EQ(slider->value(), 1.0f);
  driver.touchMove(finger, on(*slider, {290, 20}));
  // The way back is counted from the last finger position, 320, so 290 takes off 30 points.
  EXPECT_NEAR(slider->value(), 1 - 30 / 276.0, 1e-5);
  driver.touchUp(finger);
  // Moves beyond the edge at the end report nothing.
  EXPECT_EQ(recorder->calls.size(), 1u + 4u + 1u);
}

TEST_F(SliderTest, SnapCatchesOnlyAfterLeavingTheZoneTicksOncePerEntryAndReleasesExactly) {
  HeadlessDriver driver;
  makeSlider(driver);
  slider->setSnapAt(0.5f);
  const Point start = knobAt(0.5f);
  const int finger = driver.touchDown(start);
  // Touching down inside the snap zone suspends snapping until the finger has left the zone.
  EXPECT_TRUE(slider->skipSnap());
  driver.touchMove(finger, shifted(start, 1, 0));
  EXPECT_FALSE(slider->showSnapValue()) << "a drag that starts at the snap point must leave it freely";
  // 10 points are about 0.036 of the range, enough to leave the zone and arm the snap again.
  driver.touchMove(finger, shifted(start, 10, 0));
  EXPECT_FALSE(slider->skipSnap());
  driver.touchMove(finger, shifted(start, 2, 0));
  EXPECT_TRUE(slider->showSnapValue());
  // Still inside the zone, so there is no second tick, and the bubble keeps showing the snap value
  // although the finger is 3 points away.
  driver.touchMove(finger, shifted(start, 3, 0));
  EXPECT_EQ(ticks(), 1u);
  EXPECT_EQ(slider->valueLabel()->text(), "50.0");
  driver.touchUp(finger);
  EXPECT_EQ(slider->value(), 0.5f);
  EXPECT_EQ(recorder->calls.back(), "changed 0.5000");
  // The exact snap value is also reported as a change before the final call, so a delegate that
  // listens only to changing ends on the right number.
  EXPECT_EQ(recorder->calls[recorder->calls.size() - 2], "changing 0.5000");

  // Out of the zone and back is a second entry.
  const int again = driver.touchDown(knobAt(0.5f));
  driver.touchMove(again, shifted(knobAt(0.5f), 10, 0));
  driver.touchMove(again, shifted(knobAt(0.5f), 1, 0));
  driver.touchUp(again);
  EXPECT_EQ(ticks(), 2u);

  // A value set by code outside the zone must also end the snapped state, or the knob would stay
  // at the snap point.
  slider->setValue(0.7f);
  EXPECT_EQ(slider->value(), 0.7f);
  EXPECT_FALSE(slider->showSnapValue());
  EXPECT_NEAR(slider->thumbView()->frame().origin.x, 12 + 270 * 0.7, 1e-3);
}

TEST_F(SliderTest, TapOnTheTrackAndCancelledDrag) {
  HeadlessDriver driver;
  makeSlider(driver);
  // The tap lands far left of the knob at 150. The slider does not jump there: it reports the
  // unchanged value, with no willChange before it.
  driver.tap(on(*slider, {40, 20}));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"changed 0.5000"}));

  recorder->calls.clear();
  const int finger = driver.touchDown(knobAt(0.5f));
  driver.touchMove(finger, shifted(knobAt(0.5f), -27.6, 0));
  driver.touchCancel(finger);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willChange", "changing 0.4000", "cancelled"}));
  // Cancelling keeps the value the drag had reached and does not restore 0.5.
  EXPECT_NEAR(slider->value(), 0.4f, 1e-6);
  EXPECT_FALSE(slider->pressed());
}

TEST_F(SliderTest, DelegateFormatsTheBubbleAndVetoesMoves) {
  HeadlessDriver driver;
  makeSlider(driver);
  recorder->formats = true;
  recorder->vetoes = true;
  recorder->vetoAbove = 0.55f;
  const int finger = driver.touchDown(knobAt(0.5f));
  EXPECT_EQ(slider->valueLabel()->text(), "v 0.5000");
  driver.touchMove(finger, shifted(knobAt(0.5f), 27.6, 0));
  EXPECT_EQ(slider->value(), 0.5f) << "the candidate 0.6 was refused";
  driver.touchMove(finger, shifted(knobAt(0.5f), 13.8, 0));
  // The refused move still updates the remembered finger position. Going from 27.6 back to 13.8
  // therefore counts as -13.8 points, or -0.05, where the position alone would give 0.55.
  EXPECT_NEAR(slider->value(), 0.45f, 1e-6) << "the knob follows the movement, not the position";
  driver.touchUp(finger);
}

TEST_F(SliderTest, BubbleTextIsScaleTimesValuePlusBias) {
  HeadlessDriver driver;
  makeSlider(driver);
  struct Case {
    float scale, bias, value;
    bool hideFractions;
    const char* text;
  };
  // The bias is added before scaling: 200 x (0 - 0.5) = -100 and 360 x (0.25 - 0.5) = -90. With
  // fractions hidden the text is rounded, not cut, so 45.6 reads 46.
  const Case cases[] = {
      {200, -0.5f, 0.5f, false, "0.0"},   {200, -0.5f, 0.0f, false, "-100.0"},
      {200, -0.5f, 1.0f, false, "100.0"}, {360, -0.5f, 0.25f, false, "-90.0"},
      {100, 0, 0.456f, true, "46"},       {20, 0, 0.33f, false, "6.6"},
  };
  for (const auto& c : cases) {
    slider->setScale(c.scale);
    slider->setBias(c.bias);
    slider->setHideFractions(c.hideFractions);
    slider->setValue(c.value);
    EXPECT_EQ(slider->valueLabel()->text(), c.text) << c.scale << " " << c.bias << " " << c.value;
  }
}

TEST_F(SliderTest, RangeSetupCentresWithoutRedrawAndNewBoundsKeepValueImageAndKnobColour) {
  HeadlessDriver driver;
  makeSlider(driver);
  slider->setValue(0.2f);
  slider->setMinValueMaxScaleBias(0, 1, 100, 0);
  EXPECT_EQ(slider->value(), 0.5f);
  EXPECT_NEAR(slider->thumbView()->frame().origin.x, 12 + 270 * 0.2, 1e-3) << "not redrawn until asked";

  slider->setValue(0.25f);
  slider->setKnobType(3);
  slider->setSliderImage(plat::graphics::Image::withColor({1, 0, 1, 1}));
  slider->setFrame({100, 100, 400, 40});
  driver.advance(0.05);
  EXPECT_EQ(slider->value(), 0.25f);
  // The wider slider has 400 - 24 - 6 = 370 points of travel. 0.25 has an exact binary form, so
  // the comparison can be exact.
  EXPECT_EQ(slider->thumbView()->frame().origin.x, 12 + 370 * 0.25);
  EXPECT_EQ(slider->thumbView()->backgroundColor(), (plat::graphics::Color{0, 0.6, 1, 1}));
  EXPECT_FALSE(slider->sliderImageBar()->image().isEmpty());
}

TEST_F(SliderTest, UprightSliderReadsItsMaximumAtTheTop) {
  HeadlessDriver driver;
  auto upright = place(driver, View::make<oZVSlider>(Rect{500, 100, 40, 300}));
  upright->setMinValueMaxScaleBias(0, 1, 100, 0);
  upright->setValue(1);
  upright->setDelegate(recorder);
  // The internal quantity counts from the top, so the maximum value 1 is 0 internally.
  EXPECT_EQ(upright->valueInternal(), 0);
  EXPECT_EQ(upright->thumbView()->frame(), (Rect{10, 12, 21, 6}));
  // The bubble stands to the left of the knob, its right edge at the knob's left edge, 10.
  EXPECT_EQ(upright->valueLabelCover()->frame(), (Rect{10 - 86, 12 - 15, 86, 56}));

  const Point top = on(*upright, {20.5, 15});
  const int finger = driver.touchDown(top);
  EXPECT_EQ(upright->valueLabel()->text(), "100.0");
  // Downwards raises the internal quantity by 0.1, which lowers the value from 1 to 0.9.
  driver.touchMove(finger, shifted(top, 0, 27.6));
  EXPECT_EQ(upright->valueLabel()->text(), "90.0");
  driver.touchUp(finger);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willChange", "changing 0.9000", "changed 0.9000"}));

  // Formatting hears the quantity from the top; the snap compares it too.
  recorder->formats = true;
  upright->setSnapAt(0.5f);
  // The middle is 0.5 counted from either end, so both readings agree here.
  upright->setValueInternal(0.5f);
  EXPECT_EQ(upright->valueLabel()->text(), "internal 0.5000");
  EXPECT_EQ(upright->value(), 0.5f);
}

TEST_F(SliderTest, BubbleOnTheTopViewEscapesAClippingContainer) {
  HeadlessDriver driver;
  auto container = place(driver, View::make<View>(Rect{100, 100, 300, 40}));
  container->setClipsToBounds(true);
  // Kept in the fixture's field because knobAt reads it, though this slider is built by hand to
  // sit inside the container.
  slider = View::make<oZSlider>(Rect{0, 0, 300, 40});
  container->addSubview(slider);
  slider->setShowBubbleOnTopView(true);
  driver.advance(0.05);
  const int finger = driver.touchDown(knobAt(0.5f));
  EXPECT_EQ(slider->valueLabelCover()->superview(), panel->view());
  // The same bubble place as in the slider, moved by the container's origin at (100, 100). It
  // starts 40 points above the container, which would clip it if it were a subview there.
  EXPECT_EQ(slider->valueLabelCover()->frame(), (Rect{100 + 147 - 32, 100 + 10 - 50, 86, 56}));
  driver.touchUp(finger);
  driver.advance(0.3);
  EXPECT_EQ(slider->valueLabelCover()->superview(), nullptr);
}
