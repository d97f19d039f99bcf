/*
 * Drives a segmented control, a check button, a blurred button and a brush preview with simulated
 * touches or direct calls, then reads back their state, geometry and pixels. Controls that need
 * touches are placed in a headless window, and touch points are given in the control's own
 * coordinates. Delegates and handlers append to vectors, so the tests check how often and in what
 * order something was reported as well as the final state. Some results also depend on shared
 * state, such as the app data and the current device profile, which a test sets before it looks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlPanelFixture.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/GradientView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZBrushSizeDisplayView.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZSegmentedControl.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::HeadlessDriver;
using plat::ui::View;

namespace {

// Keeps each reported index in order, so a repeated or missing report changes the vector.
class RecordingSegmentDelegate : public oZSegmentedControlDelegate {
 public:
  std::vector<int> selected;
  void segmentControlSegmentSelected(oZSegmentedControl&, int index) override { selected.push_back(index); }
};

class CheckButtonTest : public ControlPanelTest {
 protected:
  // Without the handler object the button gets a null target, though the callback itself is still
  // passed. The int's value is never read; the object only serves as the target.
  std::shared_ptr<oZCheckButtonView> makeButton(HeadlessDriver& driver, double y, bool withHandler = true) {
    auto button = place(driver, View::make<oZCheckButtonView>(Rect{100, y, 160, 30}));
    button->setCheckButtonNameCallbackHandler(
        "Invert", [this](oZCheckButtonView& sender) { toggles.push_back(sender.checked()); },
        withHandler ? handler : nullptr);
    return button;
  }
  // Looks at the picture instead of checked(), because the two differ while a finger is down.
  static bool showsChecked(const oZCheckButtonView& button) {
    return button.checkMarkImageView()->image() == oZUtility::imageNamed("checkButtonChecked").value();
  }

  std::shared_ptr<int> handler = std::make_shared<int>(0);
  // Shared by the buttons of one test, so it shows the order of reports across them.
  std::vector<bool> toggles;
};

}  // namespace

TEST_F(ControlPanelTest, SegmentedControlGeometryAndTouchDownSelection) {
  HeadlessDriver driver;
  auto control = place(
      driver, View::make<oZSegmentedControl>(std::vector<oZSegmentedControl::Item>{"One", "Two", "Three"},
                                             Rect{100, 100, 100, 30}, false));
  auto recorder = std::make_shared<RecordingSegmentDelegate>();
  control->setDelegate(recorder);
  ASSERT_EQ(control->viewsArray().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // 100 points over three segments gives a whole pitch of 33. The frames start at 1, 34 and 67
    // and are 32 wide, which leaves a 1-point gap between neighbours.
    EXPECT_EQ(control->viewsArray()[i]->frame(), (Rect{1 + 33.0 * i, 1, 32, 28})) << i;
    EXPECT_EQ(control->bgViewArray()[i]->frame(), control->viewsArray()[i]->frame());
  }
  EXPECT_EQ(control->bgViewArray()[0]->alpha(), 1);

  // Whole-number segments of 33 points: x = 50 is segment 1, 40 the same
  // again (nothing sent), 99 lies past the last whole segment.
  driver.tap(on(*control, {50, 15}));
  driver.tap(on(*control, {40, 15}));
  EXPECT_EQ(recorder->selected, (std::vector<int>{1}));
  // 99.5 / 33 gives 3, one past the last index. The touch index keeps that raw value, while the
  // selection stays at 1 and is reported once more.
  driver.tap(on(*control, {99.5, 15}));
  EXPECT_EQ(control->touchBeginAtIndex(), 3);
  EXPECT_EQ(recorder->selected, (std::vector<int>{1, 1})) << "the current index is told again";
  EXPECT_EQ(control->selectedSegmentIndex(), 1u);
  EXPECT_EQ(control->bgViewArray()[1]->alpha(), 1);
  EXPECT_EQ(control->bgViewArray()[0]->alpha(), 0);
  EXPECT_EQ(control->viewsArray()[0]->backgroundColor(), Color::white(0.2));

  // With three items, 5 is out of range and leaves the selection as it was.
  control->setSelectedSegmentIndex(5);
  EXPECT_EQ(control->selectedSegmentIndex(), 1u);
  control->setSelectedSegmentIndex(2);
  EXPECT_EQ(recorder->selected.size(), 2u) << "selecting in code tells nobody";

  // New items put the selection back to the first one; it was 2 before this call.
  control->setItemsIsVertical({"A", "B"}, true);
  driver.advance(0.05);
  EXPECT_EQ(control->selectedSegmentIndex(), 0u);
  // Stacked in a height of 30, two segments share what three 1-point gaps leave: (30 - 3) / 2 =
  // 13.5. The second one starts at 15.5.
  EXPECT_EQ(control->viewsArray()[1]->frame(), (Rect{1, 1 + 13.5 + 1, 98, 13.5}));
}

TEST_F(CheckButtonTest, PressToggleSlideOutAndBackAndNoActionFromCode) {
  HeadlessDriver driver;
  auto button = makeButton(driver, 100);
  driver.tapView(*button);
  EXPECT_TRUE(button->checked());
  EXPECT_TRUE(showsChecked(*button));

  // Out and released outside: nothing changes.
  int finger = driver.touchDown(on(*button, {20, 15}));
  EXPECT_FALSE(showsChecked(*button)) << "the press shows the state it would set";
  // The button is 30 points high, so y = 80 is well outside it and the preview goes back to the
  // real state.
  driver.touchMove(finger, on(*button, {20, 80}));
  EXPECT_TRUE(showsChecked(*button));
  driver.touchUp(finger);
  EXPECT_TRUE(button->checked());

  // Out and back in before release toggles.
  finger = driver.touchDown(on(*button, {20, 15}));
  driver.touchMove(finger, on(*button, {20, 80}));
  driver.touchMove(finger, on(*button, {25, 15}));
  driver.touchUp(finger);
  EXPECT_FALSE(button->checked());

  // Setting the state in code updates the picture but does not run the callback. The two entries
  // in toggles come from the tap and from the release after sliding back in.
  button->setChecked(true);
  EXPECT_TRUE(showsChecked(*button));
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
}

TEST_F(CheckButtonTest, OnePressAtATimeAndACancelledPressFreesTheOthers) {
  HeadlessDriver driver;
  auto first = makeButton(driver, 100);
  auto second = makeButton(driver, 150);
  // The pressed button is tracked once for the whole class, so a held finger on one button shuts
  // out the others until it is lifted or cancelled.
  const int held = driver.touchDown(on(*first, {20, 15}));
  driver.tapView(*second);
  EXPECT_FALSE(second->checked()) << "ignored while another check button is held";
  driver.touchCancel(held);
  EXPECT_FALSE(first->checked());
  EXPECT_FALSE(showsChecked(*first));
  EXPECT_EQ(oZCheckButtonView::pressedButton(), nullptr);
  driver.tapView(*second);
  EXPECT_TRUE(second->checked()) << "a cancelled press must not block every check button";
  EXPECT_EQ(toggles, (std::vector<bool>{true}));
}

TEST_F(CheckButtonTest, WithoutATargetTheStateNeverChanges) {
  HeadlessDriver driver;
  auto button = makeButton(driver, 100, false);
  // With a null target the tap is neither applied nor reported.
  driver.tapView(*button);
  EXPECT_FALSE(button->checked());
  EXPECT_FALSE(showsChecked(*button));
  EXPECT_TRUE(toggles.empty());
}

TEST_F(ControlPanelTest, BlurButtonFromInterfaceFileOrFrame) {
  HeadlessDriver driver;
  // An older tablet has no blurred bars.
  auto older = plat::DeviceProfile::desktop();
  older.modelIdentifier = "iPad4,1";
  plat::DeviceProfile::setCurrent(older);
  // Created again after each profile change, so that the interface data matches the profile in
  // force when the button is built.
  KPDataUIInterface::create();
  auto fromFile = View::make<YBBlurButton>(Rect{0, 0, 44, 44}, YBBlurButton::Origin::InterfaceFile);
  // The desktop profile returns before the checks, so a failing ASSERT cannot leave the tablet
  // profile in place for later tests.
  plat::DeviceProfile::setCurrent(plat::DeviceProfile::desktop());
  KPDataUIInterface::create();
  EXPECT_EQ(fromFile->blurView(), nullptr);
  EXPECT_EQ(fromFile->backgroundColor(), Color::black(0.6));
  EXPECT_EQ(fromFile->button()->contentEdgeInsets(), (plat::ui::EdgeInsets{4, 4, 4, 4}));

  auto fromFrame = View::make<YBBlurButton>(Rect{0, 0, 44, 44});
  ASSERT_NE(fromFrame->blurView(), nullptr);
  EXPECT_EQ(fromFrame->blurView()->effect(), plat::ui::BlurEffectStyle::Dark);
  EXPECT_EQ(fromFrame->button()->alpha(), 0.8);
  int pressed = 0;
  fromFrame->addTargetActionForControlEvents(
      this, [&](plat::ui::Control&) { ++pressed; }, plat::ui::ControlEventTouchUpInside);
  place(driver, fromFrame);
  driver.tapView(*fromFrame);
  // Disabling reaches the inner button as well, and the second tap is not counted, so pressed
  // stays at 1.
  fromFrame->setEnabled(false);
  EXPECT_FALSE(fromFrame->button()->isEnabled());
  driver.tapView(*fromFrame);
  EXPECT_EQ(pressed, 1);
}

TEST_F(ControlPanelTest, BrushPreviewCoreRadiusAndColour) {
  struct Case {
    double diameter, softness, core;
  };
  for (const Case& c :
       {Case{20, 0, 9}, Case{20, 1, 0}, Case{20, 0.5, 4.5}, Case{1.5, 0, 0}, Case{0, 0.2, 0}}) {
    // The values follow (diameter / 2 - 1) * (1 - softness), never below zero. A diameter of 20 at
    // softness 0.5 gives 9 * 0.5 = 4.5, and a diameter of 1.5 would give -0.25, so it becomes 0.
    EXPECT_EQ(oZBrushSizeDisplayView::coreRadius(c.diameter, c.softness), c.core)
        << c.diameter << " " << c.softness;
  }
  const auto state = oZAppData::getAppData();
  EXPECT_EQ(oZBrushSizeDisplayView::previewColor(), (Color{1, 0, 0, 1}));
  state->setViewMaskMode(1);
  EXPECT_EQ(oZBrushSizeDisplayView::previewColor(), (Color{1, 0, 0, 1}));
  // Mask mode 1 alone keeps the preview red; it turns green once the layer-only setting is on too.
  state->setViewOnlyLayer(true);
  EXPECT_EQ(oZBrushSizeDisplayView::previewColor(), (Color{0, 1, 0, 1}));
}

TEST_F(ControlPanelTest, BrushPreviewFadesFromItsCoreToTheEdge) {
  auto preview = View::make<oZBrushSizeDisplayView>(Rect{0, 0, 40, 40});
  float softness = 0;
  preview->setGetBrushSize([] { return 30.0f; });
  preview->setGetSmoothness([&] { return softness; });
  // The view is 40 points wide, so its centre is at 20. A snapshot at scale 1 makes one pixel of
  // one point, and the radius is simply added to x.
  auto alphaAt = [&](double radius) { return int(preview->snapshot(1).pixelAt(int(20 + radius), 20).a); };
  // Hard: full strength out to 1 point inside the edge, nothing outside.
  EXPECT_NEAR(alphaAt(0), 153, 3);
  // A size of 30 means a radius of 15 and a hard core of 14. So 12 is still at full strength,
  // about 0.6 * 255 = 153, and 17 is outside the brush.
  EXPECT_NEAR(alphaAt(12), 153, 3);
  EXPECT_EQ(alphaAt(17), 0);
  softness = 1;
  // The softness changes behind the getter, where the view cannot notice it, so a redraw has to be
  // requested.
  preview->setNeedsDisplay();
  EXPECT_NEAR(alphaAt(0), 153, 12);
  // At softness 1 the core is 0 and the fade runs over all 15 points, so radius 7 is about halfway
  // and has about half the alpha.
  EXPECT_NEAR(alphaAt(7), 153 / 2, 12);
}
