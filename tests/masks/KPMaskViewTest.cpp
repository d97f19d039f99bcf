// The mask view's forwarding: throttled moves, ignored touches, hidden
// layers and layer-normalised points on a rotated layer.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "masks/KPMaskView.h"
#include "masks/KPMaskViewDelegate.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Analytics.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "support/EditorStateTest.h"

namespace {

using namespace masktest;

// One forwarded touch: the phase letter, matching those send() takes, and the point as the tool
// received it.
struct Call {
  char phase;
  plat::Point point;
};

// Records the touches the view passes on, in order. The overrides do not call the base class, so
// nothing but the recording happens in them.
class RecordingTool : public oZMaskTool {
 public:
  void touchesBeganAndTouches(plat::Point p, long) override { calls.push_back({'b', p}); }
  void touchesMovedAndTouches(plat::Point p, long) override { calls.push_back({'m', p}); }
  void touchesEndedAndTouches(plat::Point p, long) override { calls.push_back({'e', p}); }
  void touchesCancelledAndTouches(plat::Point p, long) override { calls.push_back({'c', p}); }
  std::string phases() const {
    std::string text;
    for (const auto& call : calls) text += call.phase;
    return text;
  }
  std::vector<Call> calls;
};

class RecordingHost : public KPMaskViewDelegate {
 public:
  void maskViewTouchEnded() override { log += "ended "; }
  void maskViewTouched() override { log += "touched "; }
  std::string log;
};

class KPMaskViewTest : public EditorStateTest {
 protected:
  // Puts an opaque 400 × 300 layer under a view of the same size. With the default placement a
  // view point maps to the layer by dividing by 400 and 300, so x = 40 becomes 0.1. The stack goes
  // into the app data before the geometry object and the view are created.
  void SetUp() override {
    EditorStateTest::SetUp();
    auto stack = std::make_shared<KPLayerStack>();
    layer_ = KPLayer::initWithTexture(makeAlpha(400, 300, [](int, int) { return 255; }));
    layer_->setBlendInfo(oZBlendInfoMakeDefault());
    stack->setCurrentLayerIndex(stack->addLayer(layer_));
    oZAppData::getAppData()->setLayerStack(stack);
    geometry_ = KPDataUIInterface::create();
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, 400, 300}; });
    view_ = plat::ui::View::make<KPMaskView>(plat::Rect{0, 0, 400, 300});
    view_->setMaskTool(tool_);
    view_->setDelegate(host_);
  }

  // Calls the view's touch handlers directly with a new single-touch event; any letter other than
  // b, m or e is sent as a cancel.
  void send(char phase, plat::Point at) {
    // Stamped with the clock's time, as every front end stamps its events.
    const double now = plat::RunLoop::main().clock()->now();
    const auto touch = std::make_shared<plat::ui::Touch>(at, now);
    const plat::ui::TouchList touches{touch};
    const plat::ui::Event event(now, touches);
    switch (phase) {
      case 'b':
        view_->touchesBeganWithEvent(touches, event);
        break;
      case 'm':
        view_->touchesMovedWithEvent(touches, event);
        break;
      case 'e':
        view_->touchesEndedWithEvent(touches, event);
        break;
      default:
        view_->touchesCancelledWithEvent(touches, event);
    }
  }
  // Moves the clock that send() stamps from. Without a wait, successive events carry the same time
  // and the throttle sees no gap between them.
  static void wait(double seconds) { plat::RunLoop::main().advance(seconds); }

  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<KPDataUIInterface> geometry_;
  std::shared_ptr<KPMaskView> view_;
  std::shared_ptr<RecordingTool> tool_ = std::make_shared<RecordingTool>();
  std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
};

// Seventy a second means at least about 14.3 ms between forwarded moves. The gap is measured from
// the last forwarded move: the third move comes 5 ms after the dropped one but 15 ms after the
// first, and so passes.
TEST_F(KPMaskViewTest, MovesReachTheToolAtMostSeventyTimesASecond) {
  send('b', {10, 10});
  wait(0.020);
  send('m', {20, 10});  // forwarded
  wait(0.010);
  send('m', {30, 10});  // 10 ms later: dropped
  wait(0.005);
  send('m', {40, 10});  // 15 ms after the first: forwarded
  send('e', {40, 10});
  EXPECT_EQ(tool_->phases(), "bmme");
  // Index 2 is the second move that got through, sent at x = 40.
  EXPECT_NEAR(tool_->calls[2].point.x, 0.1, 1e-9);
  EXPECT_EQ(host_->log, "ended ");
}

TEST_F(KPMaskViewTest, IgnoredAndHiddenTouchesReachNoTool) {
  view_->setIgnoreTouch(true);
  send('b', {10, 10});
  send('e', {10, 10});
  // The host is still told about ignored touches, while the tool hears nothing.
  EXPECT_EQ(host_->log, "ended touched ");
  EXPECT_EQ(tool_->phases(), "");
  view_->setIgnoreTouch(false);
  send('b', {10, 10});
  EXPECT_EQ(tool_->phases(), "b");

  // The layer is hidden in the middle of a touch. The tool has had its begin and gets neither the
  // cancel nor the end, so a tool cannot count on a closing call.
  layer_->setHidden(true);
  send('m', {12, 12});
  send('c', {12, 12});
  send('e', {12, 12});
  EXPECT_EQ(tool_->phases(), "b");
}

TEST_F(KPMaskViewTest, PointsAreLayerNormalisedOnARotatedScaledLayer) {
  oZBlendInfo placement = oZBlendInfoMakeDefault();
  placement.scale = {0.5, 0.5};
  placement.offset = {0.25, 0.25};
  placement.angle = float(std::numbers::pi / 3);
  layer_->setBlendInfo(placement);
  // A round trip: a layer point is converted to the view, sent as a touch there, and must come
  // back as the same layer point. The uneven 0.25, 0.75 would expose swapped axes, which the two
  // corners cannot.
  for (const plat::Point corner : {plat::Point{0, 0}, plat::Point{1, 1}, plat::Point{0.25, 0.75}}) {
    const auto onScreen = geometry_->convertLayerPointToViewPointForLayer(corner, 0);
    ASSERT_TRUE(onScreen);
    // Emptied on each round so that the size check sees just this touch.
    tool_->calls.clear();
    send('b', *onScreen);
    ASSERT_EQ(tool_->calls.size(), 1u);
    EXPECT_NEAR(tool_->calls[0].point.x, corner.x, 1e-6);
    EXPECT_NEAR(tool_->calls[0].point.y, corner.y, 1e-6);
    // The recording override does not set mImagePoint, so this shows that the point is stored on
    // the tool apart from the touch callback.
    EXPECT_EQ(tool_->mImagePoint(), tool_->calls[0].point);
  }
}

TEST_F(KPMaskViewTest, RedrawWithoutACurrentLayerReportsAndDrawsNothing) {
  // The stack holds one layer, so index 3 selects none. The redraw must then report the error,
  // which is looked for in the analytics log file.
  oZAppData::getAppData()->getLayerStack()->setCurrentLayerIndex(3);
  const auto context = plat::graphics::BitmapContext::create(40, 30);
  view_->draw(*context);
  std::ifstream log(plat::Analytics::logFilePath());
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("draw_rect_layer_error"), std::string::npos);
}

TEST_F(KPMaskViewTest, RecognisersComeAndGoWithUserInteraction) {
  EXPECT_FALSE(view_->isUserInteractionEnabled());
  view_->installGestureRecognizers();
  EXPECT_TRUE(view_->isGestureEnabled());
  EXPECT_TRUE(view_->isUserInteractionEnabled());
  ASSERT_TRUE(view_->panRecognizer() && view_->pinchRecognizer() && view_->rotationRecognizer());
  // Fetched while the recognisers are installed, since uninstalling clears them. Pinch and
  // rotation may run together, but pan must not join a pinch.
  const auto delegate = view_->pinchRecognizer()->delegate();
  EXPECT_TRUE(delegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      *view_->pinchRecognizer(), *view_->rotationRecognizer()));
  EXPECT_FALSE(delegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      *view_->panRecognizer(), *view_->pinchRecognizer()));
  view_->uninstallGestureRecognizers();
  EXPECT_FALSE(view_->isGestureEnabled());
  EXPECT_FALSE(view_->isUserInteractionEnabled());
  EXPECT_FALSE(view_->panRecognizer());
}

}  // namespace
