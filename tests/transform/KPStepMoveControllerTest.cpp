// The nudge popup on a headless phone: where it opens, how it turns, which
// step each arrow asks for in each orientation, and how it closes.

#include "transform/KPStepMoveController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/FeedbackGenerator.h"
#include "transform/KPStepMoveDelegate.h"
#include "uikit/UIKitScreenTest.h"

namespace {

// Each delegate call becomes one word in arrival order, so comparing the vector with an expected
// one catches an extra, missing or reordered call as well as a wrong one.
class RecordingStepDelegate : public KPStepMoveDelegate {
 public:
  void stepMoveUp() override { messages.push_back("up"); }
  void stepMoveDown() override { messages.push_back("down"); }
  void stepMoveLeft() override { messages.push_back("left"); }
  void stepMoveRight() override { messages.push_back("right"); }
  void stepMoveClosed() override { messages.push_back("closed"); }
  std::vector<std::string> messages;
};

}  // namespace

class KPStepMoveControllerTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    // The counts are reached through static functions and outlive a fixture. The tests expect
    // exact totals of 1 and 2, which hold only if counting starts from zero.
    plat::ui::FeedbackGenerator::resetCounts();
    // The application hands every touch to the editor state's observers.
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    // The lambda owns a share of the state and hands out that same object on each call.
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    popup = plat::ui::ViewController::make<KPStepMoveController>();
    popup->setDelegate(delegate);
    popup->view();
  }

  void TearDown() override {
    // The popup goes before the application, the reverse of the order in which SetUp made them.
    popup.reset();
    application.reset();
    UIKitScreenTest::TearDown();
  }

  void show(plat::Point point) {
    popup->showAt(point);
    driver->advance(0.2);
  }

  std::shared_ptr<RecordingStepDelegate> delegate = std::make_shared<RecordingStepDelegate>();
  std::unique_ptr<KPApplication> application;
  std::shared_ptr<KPStepMoveController> popup;
};

TEST_F(KPStepMoveControllerTest, OpensInsideTheScreenWithOneImpact) {
  show({355, 300});  // 20 points from the right edge of a 375-point screen
  ASSERT_TRUE(popup->isShown());
  // The popup is 150 points wide, so its centre may come no closer than 75 to an edge: the
  // requested 355 is pulled back to 300, while y = 300 already fits and stays.
  EXPECT_DOUBLE_EQ(popup->view()->center().x, 375 - 75);
  EXPECT_DOUBLE_EQ(popup->view()->center().y, 300);
  EXPECT_DOUBLE_EQ(popup->view()->alpha(), 1);
  EXPECT_EQ(plat::ui::FeedbackGenerator::countOf(plat::ui::FeedbackKind::Impact), 1u);
  screenshot("transform_nudge_popup");

  driver->tap({10, 10});
  EXPECT_FALSE(popup->isShown());
  // Both axes are out of range here: x = 5 is raised to 75 and y = 660 lowered to 592. The second
  // impact belongs to this opening, as the close in between added none.
  show({5, 660});
  EXPECT_DOUBLE_EQ(popup->view()->center().x, 75);
  EXPECT_DOUBLE_EQ(popup->view()->center().y, 667 - 75);
  EXPECT_EQ(plat::ui::FeedbackGenerator::countOf(plat::ui::FeedbackKind::Impact), 2u);
}

TEST_F(KPStepMoveControllerTest, ArrowsFollowTheOrientationTableWhileTurnedWithTheLayer) {
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  auto layer = std::make_shared<KPLayer>();
  oZBlendInfo placement = oZBlendInfoMakeDefault();
  // The angle is a float, hence the looser 1e-6 when it is read back from the matrix.
  placement.angle = std::numbers::pi_v<float> / 6;
  layer->setBlendInfo(placement);
  // The layer has to be current before the popup opens, because the popup is expected to take its
  // turn from the current layer.
  stack.setCurrentLayerIndex(stack.addLayer(layer));
  show({180, 300});
  const plat::AffineTransform turn = popup->view()->transform();
  EXPECT_NEAR(std::atan2(turn.b, turn.a), std::numbers::pi / 6, 1e-6);
  // A first column of length 1 means that the popup is turned but not scaled.
  EXPECT_NEAR(std::hypot(turn.a, turn.b), 1, 1e-9);
  screenshot("transform_nudge_popup_turned");

  struct Row {
    int64_t orientation;
    std::vector<std::string> steps;  // up, down, left, right arrow
  };
  // Orientations 3 and 4 are opposite quarter turns: under 3 the up arrow asks for left, under 4
  // the left arrow asks for up.
  const Row rows[] = {{1, {"up", "down", "left", "right"}},
                      {3, {"left", "right", "down", "up"}},
                      {4, {"right", "left", "up", "down"}}};
  for (const auto& row : rows) {
    oZAppData::getAppData()->deviceOrientationDidChange(row.orientation);
    ASSERT_EQ(oZAppData::getAppData()->currentOrientation(), row.orientation);
    delegate->messages.clear();
    // The arrows are tapped in the order in which a row lists its steps; changing one order means
    // changing the other.
    for (const auto& arrow :
         {popup->upButton(), popup->downButton(), popup->leftButton(), popup->rightButton()}) {
      driver->tapView(*arrow);
    }
    EXPECT_EQ(delegate->messages, row.steps) << "orientation " << row.orientation;
  }
  EXPECT_TRUE(popup->isShown());
}

TEST_F(KPStepMoveControllerTest, ClosesOnceOnATouchOutsideOrOnItsBackground) {
  show({180, 300});
  for (int i = 0; i < 10; ++i) driver->tapView(*popup->rightButton());
  driver->tap({20, 600});
  driver->tap({20, 600});  // hidden now: sends nothing
  std::vector<std::string> expected(10, "right");
  expected.push_back("closed");
  EXPECT_EQ(delegate->messages, expected);
  // Ten arrow taps and a close left the count at the single impact of the opening.
  EXPECT_EQ(plat::ui::FeedbackGenerator::countOf(plat::ui::FeedbackKind::Impact), 1u);

  delegate->messages.clear();
  show({180, 300});
  driver->tap({180 - 60, 300 - 60});  // the popup's own corner, no arrow there
  EXPECT_FALSE(popup->isShown());
  EXPECT_EQ(delegate->messages, (std::vector<std::string>{"closed"}));
}
