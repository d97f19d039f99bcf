#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"

using namespace plat;
using namespace plat::ui;

namespace {

struct AllowBoth : GestureRecognizerDelegate {
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                           GestureRecognizer&) override {
    return true;
  }
};

class TouchCounter : public View {
 protected:
  using View::View;
  TouchCounter() = default;

 public:
  std::vector<std::string> log;
  void touchesBeganWithEvent(const TouchList& t, const Event&) override { add("began", t.size()); }
  void touchesEndedWithEvent(const TouchList& t, const Event&) override { add("ended", t.size()); }
  void touchesCancelledWithEvent(const TouchList& t, const Event&) override { add("cancelled", t.size()); }

 private:
  void add(const std::string& what, size_t count) { log.push_back(what + " " + std::to_string(count)); }
};

class DesktopInputTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {300, 200}}};
  TouchSynthesizer touches{[] { return RunLoop::main().clock()->now(); }};
  DesktopInput input{touches, [this] { return driver.screen().bounds().size; }};
  std::shared_ptr<TouchCounter> view = View::make<TouchCounter>(Rect{0, 0, 300, 200});
  std::shared_ptr<PinchGestureRecognizer> pinch = GestureRecognizer::make<PinchGestureRecognizer>();
  std::shared_ptr<RotationGestureRecognizer> rotation = GestureRecognizer::make<RotationGestureRecognizer>();
  std::shared_ptr<AllowBoth> allowBoth = std::make_shared<AllowBoth>();

  void SetUp() override {
    driver.window().addSubview(view);
    pinch->setCancelsTouchesInView(false);
    rotation->setCancelsTouchesInView(false);
    pinch->setDelegate(allowBoth);
    view->addGestureRecognizer(pinch);
    view->addGestureRecognizer(rotation);
  }
};

}  // namespace

TEST_F(DesktopInputTest, MouseIsOneFingerAndMovesOnlyWhileDown) {
  auto pan = GestureRecognizer::make<PanGestureRecognizer>();
  Point translation;
  pan->addTarget([&](GestureRecognizer& r) {
    translation = static_cast<PanGestureRecognizer&>(r).translationInView(nullptr);
  });
  pan->setDelegate(allowBoth);
  pan->setCancelsTouchesInView(false);
  view->addGestureRecognizer(pan);
  input.mouseMove({10, 10});  // hovering: nothing
  EXPECT_TRUE(view->log.empty());
  input.mouseDown({10, 10}, false);
  for (int x = 20; x <= 60; x += 10) input.mouseMove({double(x), 10});
  input.mouseUp({60, 10});
  EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "ended 1"}));
  EXPECT_EQ(translation, (Point{50, 0}));
  EXPECT_TRUE(touches.downIds().empty());
}

TEST_F(DesktopInputTest, ModifierDragPinchesAndTurnsAboutTheWindowCentre) {
  double scale = 0, angle = 0;
  pinch->addTarget([&](GestureRecognizer& r) { scale = static_cast<PinchGestureRecognizer&>(r).scale(); });
  rotation->addTarget(
      [&](GestureRecognizer& r) { angle = static_cast<RotationGestureRecognizer&>(r).rotation(); });

  // Fingers at (200, 100) and its mirror (100, 100) about the centre (150, 100).
  input.mouseDown({200, 100}, true);
  input.mouseMove({225, 100});
  input.mouseMove({250, 100});
  input.mouseUp({250, 100});
  EXPECT_EQ(view->log, (std::vector<std::string>{"began 2", "ended 2"}));
  EXPECT_NEAR(scale, 2, 1e-9);

  // A quarter turn about the centre, in small steps.
  for (int i = 0; i <= 10; ++i) {
    const double a = std::numbers::pi / 2 * i / 10;
    const Point p{150 + 50 * std::cos(a), 100 + 50 * std::sin(a)};
    if (i == 0) {
      input.mouseDown(p, true);
    } else {
      input.mouseMove(p);
    }
  }
  input.mouseUp({150, 150});
  EXPECT_NEAR(angle, std::numbers::pi / 2, 1e-9);
}

TEST_F(DesktopInputTest, WheelStepsZoomByAFixedFactorAboutThePointer) {
  std::vector<double> scales;
  pinch->addTarget([&](GestureRecognizer& r) {
    if (r.state() == GestureState::Ended) scales.push_back(static_cast<PinchGestureRecognizer&>(r).scale());
  });
  input.wheel({150, 100}, 2);
  input.wheel({150, 100}, -1);
  input.wheel({150, 100}, 0);
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_NEAR(scales[0], 1.21, 1e-9);
  EXPECT_NEAR(scales[1], 1 / 1.1, 1e-9);
}

TEST_F(DesktopInputTest, TouchScreenFingersAreTouchesAndLosingFocusCancelsThem) {
  input.fingerDown(7, {10, 10});
  input.fingerDown(7, {20, 20});  // a repeated down is not a second finger
  input.fingerDown(9, {50, 50});
  input.fingerMove(42, {1, 1});  // unknown finger
  EXPECT_EQ(touches.downIds().size(), 2u);
  input.fingerUp(7, {12, 12});
  input.cancelAll();
  input.fingerUp(9, {50, 50});  // already cancelled
  EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "began 1", "ended 1", "cancelled 1"}));
  EXPECT_TRUE(touches.downIds().empty());
}
