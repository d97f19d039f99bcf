// The placement gizmo on a headless phone: geometry against worked values,
// and touch sequences driven on the virtual clock against the exact list of
// delegate messages.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/FeedbackGenerator.h"
#include "transform/YBTransformView.h"
#include "transform/YBTransformViewDelegate.h"
#include "uikit/UIKitScreenTest.h"

using plat::Point;
using plat::Rect;
using Vertices = YBTransformView::Vertices;

namespace {

// Kept in float because the angles handed to rotatePoint and rightAngleTarget in these tests are
// worked out in float.
constexpr float kPi = std::numbers::pi_v<float>;

// Turns the gizmo's callbacks into an ordered list of short strings, so a test can compare a whole
// touch sequence with one vector. Calls to transformChanging are only counted, because their
// number depends on how many move events a script sends, and in the list they would bury the order
// of the other messages.
class RecordingTransformDelegate : public YBTransformViewDelegate {
 public:
  void transformChanging(YBTransformView&) override { ++changing; }
  void transformChanged(YBTransformView&) override { messages.push_back("changed"); }
  void transformViewDoubleTapped(YBTransformView&) override { messages.push_back("double"); }
  void transformViewTappedTouchesWithEvent(YBTransformView&, const plat::ui::TouchList& touches,
                                           const plat::ui::Event&) override {
    // The number of touches goes into the string, so a tap reported with one touch reads "tap1"
    // and any other count fails the comparison.
    messages.push_back("tap" + std::to_string(touches.size()));
  }
  void transformViewRotatedToAngle(YBTransformView&, float a) override {
    messages.push_back("rotated");
    angle = a;
  }
  bool transformViewTouched(YBTransformView&) override {
    messages.push_back("touched");
    // Returning true turns the touch down. The default of false lets the gesture run, and the
    // "touched" entry is recorded either way.
    return refuse;
  }
  void transformViewLongPressedAtPoint(YBTransformView&, Point p) override {
    messages.push_back("long");
    point = p;
  }

  std::vector<std::string> messages;
  int changing = 0;
  float angle = 0;
  Point point;
  bool refuse = false;
};

// A box from (100, 100) to (200, 180) in a 375 by 600 view.
oZBlendInfo boxPlacement() {
  // The offset is the gap between the box and the right and bottom edges, as a fraction of the
  // view: 375 - 200 = 175 across and 600 - 180 = 420 down. The scale is the box size as a fraction
  // of the view, 100 of 375 by 80 of 600.
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale = {100.0 / 375, 80.0 / 600};
  info.offset = {175.0 / 375, 420.0 / 600};
  return info;
}

// Corners run top left, top right, bottom right, bottom left, the index order the gizmo uses for
// its vertices. Grips 0 to 3 sit on these corners.
Vertices box(double left, double top, double right, double bottom) {
  return {Point{left, top}, Point{right, top}, Point{right, bottom}, Point{left, bottom}};
}

// Compares corner by corner at the same index, so a box with the right outline but turned or
// mirrored corners still fails. The name tells apart the rows of a table-driven test.
void expectVertices(const Vertices& actual, const Vertices& expected, const std::string& name) {
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3) << name << " vertex " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3) << name << " vertex " << i;
  }
}

}  // namespace

// Puts one gizmo with a recording delegate on the headless screen, placed at the box from (100,
// 100) to (200, 180). The touch coordinates in the tests are worked out from that box, so a change
// to boxPlacement means reworking them.
class YBTransformViewTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    // The counts are shared by the whole class rather than held by an instance, so impacts from an
    // earlier test would otherwise add to the exact count the snapping test expects.
    plat::ui::FeedbackGenerator::resetCounts();
    gizmo = plat::ui::View::make<YBTransformView>(Rect{0, 0, 375, 600});
    delegate = std::make_shared<RecordingTransformDelegate>();
    gizmo->setDelegate(delegate);
    screen->view()->addSubview(gizmo);
    gizmo->setBlendInfo(boxPlacement());
    settle(0.05);
  }

  void TearDown() override {
    // Drops the fixture's reference before the base class takes the screen down. Resetting is
    // harmless when a test has already let the gizmo go.
    gizmo.reset();
    UIKitScreenTest::TearDown();
  }

  void settle(double seconds) { driver->advance(seconds); }

  // One finger down, through the path in one event per point, and up.
  void stroke(const std::vector<Point>& path) {
    // The path needs at least one point, since front() on an empty vector is undefined. A single
    // point skips the loop and makes a plain tap.
    const int id = driver->touchDown(path.front());
    for (size_t i = 1; i < path.size(); ++i) {
      settle(plat::ui::HeadlessDriver::kFrame);
      driver->touchMove(id, path[i]);
    }
    settle(plat::ui::HeadlessDriver::kFrame);
    driver->touchUp(id);
    settle(plat::ui::HeadlessDriver::kFrame);
  }

  std::shared_ptr<YBTransformView> gizmo;
  std::shared_ptr<RecordingTransformDelegate> delegate;
};

TEST_F(YBTransformViewTest, BoundRectangleAndConversionsMatchWorkedValues) {
  // With zoom 1 and no offset the size is kept and the origin loses its fraction, so (10.7, 20.2)
  // becomes (10, 20).
  EXPECT_EQ(YBTransformView::boundRect({10.7, 20.2, 100, 50}, {0, 0}, 1), Rect(10, 20, 100, 50));
  // Zoom 2 doubles the canvas about its centre; the offset shifts i
  EXPECT_EQ(YBTransformView::boundRect({10, 20, 100, 50}, {-5, 7}, 2), Rect(-45, 2, 200, 100));

  auto tall = plat::ui::View::make<YBTransformView>(Rect{0, 0, 400, 600});
  oZBlendInfo canvas = oZBlendInfoMakeDefault();
  canvas.scale = {0.5, 0.5};
  canvas.offset = {0.25, 0.25};
  // The canvas placement is a fraction of the bound rectangle, but the gizmo stores fractions of
  // its own view. Half of 300 by 400 is 150 by 200, which is 0.375 of 400 and a third of 600. The
  // gap on the right is 400 - 275 = 125, or 0.3125 of the width.
  tall->setBlendInfoBoundRectContentOffsetZoomScale(canvas, {50, 100, 300, 400}, {0, 0}, 1);
  EXPECT_DOUBLE_EQ(tall->blendInfo().scale.width, 0.375);
  EXPECT_DOUBLE_EQ(tall->blendInfo().scale.height, 1.0 / 3);
  EXPECT_DOUBLE_EQ(tall->blendInfo().offset.x, 0.3125);
  EXPECT_DOUBLE_EQ(tall->blendInfo().offset.y, 1.0 / 3);
  expectVertices(tall->vertices(), box(125, 200, 275, 400), "400x600");
  EXPECT_EQ(tall->lastBoundRect(), Rect(50, 100, 300, 400));

  // Canvas to view and back, turned and zoomed; without a current layer the
  // read-back carries alpha 0 and Normal.
  canvas.angle = 0.3f;
  canvas.blendMode = oZBlendModeScreen;
  // Zoom 1.5 makes the bound rectangle 450 by 600 about (200, 300), and the offset moves it to
  // start at (-45, 30). The read-back has to be given the same rectangle, offset and zoom to undo
  // this.
  tall->setBlendInfoBoundRectContentOffsetZoomScale(canvas, {50, 100, 300, 400}, {-20, 30}, 1.5f);
  // Rebuilds the placement from the four corners first, so the round trip also covers the way from
  // vertices to scale, offset and angle.
  tall->convertVerticesToBlendInfo();
  const oZBlendInfo back = tall->getBlendInfoContentOffsetZoomScale({50, 100, 300, 400}, {-20, 30}, 1.5f);
  EXPECT_NEAR(back.scale.width, 0.5, 1e-5);
  EXPECT_NEAR(back.scale.height, 0.5, 1e-5);
  EXPECT_NEAR(back.offset.x, 0.25, 1e-5);
  EXPECT_NEAR(back.offset.y, 0.25, 1e-5);
  EXPECT_NEAR(back.angle, 0.3f, 1e-5);
  EXPECT_EQ(back.alpha, 0);
  EXPECT_EQ(back.blendMode, oZBlendModeNormal);

  // With a current layer, its opacity and mode come back with the geometry.
  auto layer = std::make_shared<KPLayer>();
  oZBlendInfo own = oZBlendInfoMakeDefault();
  own.alpha = 0.6f;
  own.blendMode = oZBlendModeOverlay;
  layer->setBlendInfo(own);
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  // The read-back takes opacity and mode from the current layer of the shared stack, so the layer
  // must be both added and made current. The Screen mode given to the gizmo earlier plays no part
  // in the result.
  stack.setCurrentLayerIndex(stack.addLayer(layer));
  const oZBlendInfo withLayer =
      tall->getBlendInfoContentOffsetZoomScale({50, 100, 300, 400}, {-20, 30}, 1.5f);
  EXPECT_FLOAT_EQ(withLayer.alpha, 0.6f);
  EXPECT_EQ(withLayer.blendMode, oZBlendModeOverlay);
  EXPECT_NEAR(withLayer.scale.width, 0.5, 1e-5);

  // The plain setter works in fractions of the view, with no bound rectangle, so the default
  // placement fills all 400 by 600.
  tall->setBlendInfo(oZBlendInfoMakeDefault());
  expectVertices(tall->vertices(), box(0, 0, 400, 600), "default");
}

TEST_F(YBTransformViewTest, OneFingerStepsGiveTheWorkedBoxes) {
  const Vertices turned = [] {
    Vertices v = box(100, 100, 200, 180);
    // Each corner keeps its index while it turns about the box centre. Corner 0 at (100, 100) lies
    // (-50, -40) from the centre and ends at (190, 90), so the expected corners are not in the
    // order box() would give.
    for (auto& p : v) p = YBTransformView::rotatePoint(p, {150, 140}, kPi / 2);
    return v;
  }();
  struct Case {
    const char* name;
    float aspect;
    std::vector<Point> path;
    Vertices expected;
  };
  // Corner 2 dragged past corner 0 stops at the smallest side of 10. With an aspect of 1 the box
  // keeps its own 100 to 80 shape, and the larger finger movement decides: 40 sideways gives 140
  // by 112, and 40 down gives 150 by 120. The rotate grip swings from right of the centre to below
  // it, a quarter turn.
  const Case cases[] = {
      {"box dragged", 0, {{150, 140}, {170, 150}}, box(120, 110, 220, 190)},
      {"corner 2 past corner 0", 0, {{200, 180}, {120, 150}, {40, 40}}, box(100, 100, 110, 110)},
      {"corner 1 freely", 0, {{200, 100}, {230, 90}}, box(100, 90, 230, 180)},
      {"corner 3 freely", 0, {{100, 180}, {90, 200}}, box(90, 100, 200, 200)},
      {"aspect, mostly sideways", 1, {{200, 180}, {240, 185}}, box(100, 100, 240, 212)},
      {"aspect, mostly down", 1, {{200, 180}, {205, 220}}, box(100, 100, 250, 220)},
      {"right rotate grip a quarter turn", 0, {{220, 140}, {150, 200}}, turned},
      {"grip 0 never moves the box", 0, {{100, 100}, {60, 300}}, box(100, 100, 200, 180)},
  };
  for (const auto& c : cases) {
    gizmo->setBlendInfo(boxPlacement());
    gizmo->aspectRatio = c.aspect;
    stroke(c.path);
    expectVertices(gizmo->vertices(), c.expected, c.name);
    settle(0.5);  // past the double-tap window
  }
}

TEST_F(YBTransformViewTest, GripHitTestsAndRightAngles) {
  struct Hit {
    bool hideSizeControls;
    Point point;
    int grip;
  };
  // Grips 4, 5 and 7 lie outside the top, right and left sides, and -1 means no grip. Hiding the
  // size controls takes corner 2 out of the hit test, while corner 0 and the rotate grip 5 still
  // answer. Points a little off a grip still hit it.
  const Hit hits[] = {
      {false, {205, 180}, 2}, {true, {205, 180}, -1},  {true, {103, 100}, 0}, {true, {220, 135}, 5},
      {false, {150, 85}, 4},  {false, {150, 140}, -1}, {false, {80, 140}, 7},
  };
  for (const auto& h : hits) {
    gizmo->hideSizeControls = h.hideSizeControls;
    EXPECT_EQ(gizmo->getVertexAtPoint(h.point), h.grip)
        << h.point.x << "," << h.point.y << " hide " << h.hideSizeControls;
  }

  struct Turn {
    float degrees;
    float target;
  };
  // An angle between right angles goes to the nearest one, so 100 degrees gives 90 and 300 gives
  // -90. An angle already on a right angle moves on by a quarter turn: 90 gives 180, and both 270
  // and -90 give 360.
  const Turn turns[] = {{0, kPi / 2}, {30, 0},   {100, kPi / 2}, {300, -kPi / 2},
                        {350, 0},     {90, kPi}, {270, 2 * kPi}, {-90, 2 * kPi}};
  for (const auto& t : turns) {
    EXPECT_NEAR(YBTransformView::rightAngleTarget(t.degrees * kPi / 180), t.target, 1e-5) << t.degrees;
  }
}

TEST_F(YBTransformViewTest, PinchIsHeldAtTheSmallestSide) {
  oZBlendInfo small = boxPlacement();  // 20 by 16 about (150, 140)
  small.scale = {20.0 / 375, 16.0 / 600};
  small.offset = {215.0 / 375, 452.0 / 600};
  gizmo->setBlendInfo(small);
  driver->pinch({150, 140}, 120, 4);
  const float width = YBTransformView::distanceOfPointFromPoint(gizmo->vertices()[0], gizmo->vertices()[1]);
  const float height = YBTransformView::distanceOfPointFromPoint(gizmo->vertices()[0], gizmo->vertices()[3]);
  // Both sides shrink by one factor, so the shorter one reaches the limit first: 16 becomes 10,
  // and 20 becomes 12.5. The ratio stays at 1.25, which shows that the limit does not squash the
  // box.
  EXPECT_NEAR(std::min(width, height), 10, 1e-3);
  EXPECT_NEAR(width / height, 1.25, 1e-3);
  EXPECT_GT(delegate->changing, 0);
  // The two fingers of the pinch give a single "touched", whereas a finger that joins a drag
  // already under way gives a second one.
  EXPECT_EQ(delegate->messages, (std::vector<std::string>{"touched", "changed"}));
  EXPECT_TRUE(gizmo->isDirty);
  EXPECT_EQ(gizmo->touchCount(), 0);
}

TEST_F(YBTransformViewTest, SnappedBoxHoldsUntilTheFingerPassesTheThreshold) {
  gizmo->snapToEdges = true;
  gizmo->setBlendInfoBoundRectContentOffsetZoomScale(boxPlacement(), {0, 0, 375, 600}, {0, 0}, 1);
  const int id = driver->touchDown({150, 140});
  // The finger has moved 93 to the left, which puts the edge at 7. The threshold is 375 / 40 =
  // 9.375, so the edge is pulled to 0 and one impact is played.
  driver->touchMove(id, {57, 140});  // left edge at 7, within 375 / 40
  EXPECT_NEAR(gizmo->vertices()[0].x, 0, 1e-4);
  EXPECT_EQ(plat::ui::FeedbackGenerator::countOf(plat::ui::FeedbackKind::Impact), 1u);
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  screenshot("transform_gizmo_snapped");
  driver->touchMove(id, {52, 140});  // 5 past the snap: still held
  EXPECT_NEAR(gizmo->vertices()[0].x, 0, 1e-4);
  // While the snap holds, the last touch point stays at the place of the snap, so slow travel adds
  // up against the threshold instead of being measured from one event to the next.
  EXPECT_EQ(gizmo->lastTouchPoint().x, 57);
  driver->touchMove(id, {47, 140});  // 10 past: free, and at once where the finger says
  // The 10 points are counted from the held touch at 57 and from the snapped edge at 0, giving
  // -10. Counting from the first touch would give 100 - 103 = -3.
  EXPECT_NEAR(gizmo->vertices()[0].x, -10, 1e-4);
  EXPECT_EQ(plat::ui::FeedbackGenerator::countOf(plat::ui::FeedbackKind::Impact), 1u);
  driver->touchUp(id);
  EXPECT_EQ(delegate->messages, (std::vector<std::string>{"touched", "changed"}));
}

TEST_F(YBTransformViewTest, TouchSequencesSendExactlyTheListedMessages) {
  using Script = std::function<void()>;
  struct Case {
    const char* name;
    bool classic;
    Script script;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"tap",
       false,
       [this] {
         stroke({{150, 140}});
       },
       {"touched", "tap1"}},
      {"tap in the classic edition",
       true,
       [this] {
         // The same touch as in the row above, but the classic edition reports the end of a change
         // instead of a tap.
         stroke({{150, 140}});
       },
       {"touched", "changed"}},
      {"tap on a grip",
       false,
       [this] {
         stroke({{200, 180}});
       },
       {"touched", "changed"}},
      {"double tap 300 ms and 10 points apart",
       false,
       [this] {
         stroke({{150, 140}});
         settle(0.25);
         stroke({{160, 140}});
       },
       // The first tap is reported before the second touch comes; the second
       // end reports only the double tap.
       {"touched", "tap1", "touched", "double"}},
      {"grip 0",
       false,
       [this] {
         // Grip 0 turns the box by itself, so the touch ends with "rotated" and no "changed".
         stroke({{100, 100}, {140, 120}});
       },
       {"touched", "rotated"}},
      {"long press on the box",
       false,
       [this] {
         const int id = driver->touchDown({150, 140});
         // Long enough for the long press to fire before the finger moves. The later move and lift
         // must then add nothing to the list.
         settle(0.85);
         driver->touchMove(id, {190, 150});
         driver->touchUp(id);
       },
       {"touched", "long"}},
      {"long press on a grip",
       false,
       [this] {
         const int id = driver->touchDown({220, 140});
         settle(0.85);
         driver->touchUp(id);
       },
       {"touched", "changed"}},
      {"long press after five moves",
       false,
       [this] {
         const int id = driver->touchDown({150, 140});
         // The moves cover only 5 points in all, yet they rule out the long press although the
         // finger then rests for as long as in the rows above.
         for (int i = 1; i <= 5; ++i) driver->touchMove(id, {150.0 + i, 140});
         settle(0.85);
         driver->touchUp(id);
       },
       {"touched", "changed"}},
      {"second finger during a drag",
       false,
       [this] {
         const int id = driver->touchDown({150, 140});
         driver->touchMove(id, {160, 140});
         const int second = driver->touchDown({250, 300});
         settle(0.1);
         driver->touchesUp({id, second});
         settle(0.5);
       },
       {"touched", "touched"}},
  };
  for (const auto& c : cases) {
    plat::Bundle::setBundleIdentifierForTesting(c.classic ? std::string(oZAppData::kClassicEditionIdentifier)
                                                          : std::string());
    // Released after the identifier is set, so that a shared instance created from here on starts
    // under the edition of this row.
    oZAppData::releaseSharedInstance();
    gizmo->setBlendInfo(boxPlacement());
    // Clears touch state left by the previous row, so each script starts with no finger down and
    // no tap waiting for a partner.
    gizmo->resetTouches();
    delegate->messages.clear();
    c.script();
    settle(0.5);
    EXPECT_EQ(delegate->messages, c.expected) << c.name;
  }
  // Just one row expects a long press, so the point still holds its value: where the finger went
  // down, not the 190 it moved to afterwards.
  EXPECT_NEAR(delegate->point.x, 150, 1e-9);
}

TEST_F(YBTransformViewTest, RefusedTouchIsIgnoredWhole) {
  delegate->refuse = true;
  stroke({{150, 140}, {190, 160}});
  settle(0.5);
  EXPECT_EQ(delegate->messages, (std::vector<std::string>{"touched"}));
  // The stroke would have moved the box by (40, 20), so unchanged corners show that the moves were
  // dropped along with the messages.
  expectVertices(gizmo->vertices(), box(100, 100, 200, 180), "refused");
}

TEST_F(YBTransformViewTest, Screens) {
  screenshot("transform_gizmo_idle");
  gizmo->setBlendInfo([] {
    oZBlendInfo info = boxPlacement();
    info.angle = 0.4f;
    return info;
  }());
  gizmo->hideSizeControls = true;
  settle(plat::ui::HeadlessDriver::kFrame);
  screenshot("transform_gizmo_hidden_size_controls");
}

TEST_F(YBTransformViewTest, TwoFingerTurnAndPanMoveTheBoxRigidly) {
  const auto size = [this] {
    const auto& v = gizmo->vertices();
    // Measured along the sides rather than from the outline, so width and height stay comparable
    // when the box is turned.
    return std::pair{YBTransformView::distanceOfPointFromPoint(v[0], v[1]),
                     YBTransformView::distanceOfPointFromPoint(v[1], v[2])};
  };
  const auto centre = [this] {
    const auto& v = gizmo->vertices();
    // The midpoint of the diagonal is the centre at any angle.
    return Point{(v[0].x + v[2].x) / 2, (v[0].y + v[2].y) / 2};
  };

  driver->rotate({150, 140}, 60, 0.6);
  settle(0.5);
  EXPECT_GT(gizmo->blendInfo().angle, 0.4f);  // the turn before recognition is not applied
  EXPECT_LE(gizmo->blendInfo().angle, 0.6f + 1e-4f);
  EXPECT_NEAR(size().first, 100, 1e-3);
  EXPECT_NEAR(size().second, 80, 1e-3);
  EXPECT_NEAR(centre().x, 150, 1e-3);
  EXPECT_NEAR(centre().y, 140, 1e-3);

  gizmo->setBlendInfo(boxPlacement());
  const auto ids = driver->touchesDown({{140, 130}, {160, 150}});
  for (int step = 1; step <= 10; ++step) {
    settle(plat::ui::HeadlessDriver::kFrame);
    // Both fingers move by the same (4, 3) at each step, so their distance and direction stay
    // fixed and the gesture holds neither pinch nor turn. Ten steps add up to (40, 30).
    driver->touchesMove(
        {{ids[0], {140.0 + 4 * step, 130.0 + 3 * step}}, {ids[1], {160.0 + 4 * step, 150.0 + 3 * step}}});
  }
  driver->touchesUp(ids);
  settle(0.5);
  // Travel before the pan is recognised is lost, so the centre may fall short of 40 but must pass
  // 30. The slope of 3 to 4 has to hold whatever the loss.
  EXPECT_GT(centre().x, 150 + 30);
  EXPECT_LE(centre().x, 150 + 40 + 1e-3);
  EXPECT_NEAR((centre().y - 140) / (centre().x - 150), 0.75, 0.05);
  EXPECT_NEAR(size().first, 100, 1e-3);
  EXPECT_NEAR(gizmo->blendInfo().angle, 0, 1e-5);
  EXPECT_EQ(gizmo->touchCount(), 0);
  EXPECT_EQ(delegate->messages.back(), "changed");
}

TEST_F(YBTransformViewTest, AGizmoThatIsGoneGetsNoLateTapOrLongPress) {
  // The first pass lifts the finger and removes the gizmo while the tap is still to be reported.
  // The second removes it with the finger down, before a long press can fire, and lifts
  // afterwards.
  for (const bool hold : {false, true}) {
    if (!gizmo) {
      gizmo = plat::ui::View::make<YBTransformView>(Rect{0, 0, 375, 600});
      gizmo->setDelegate(delegate);
      screen->view()->addSubview(gizmo);
      gizmo->setBlendInfo(boxPlacement());
      settle(0.5);
    }
    delegate->messages.clear();
    const int id = driver->touchDown({150, 140});
    if (!hold) driver->touchUp(id);
    // Only a weak reference is kept, so once the superview and the fixture let go, anything still
    // holding the gizmo, such as a pending callback, shows up as a pointer that has not expired.
    const std::weak_ptr<YBTransformView> weak = gizmo;
    gizmo->removeFromSuperview();
    gizmo.reset();
    if (hold) driver->touchUp(id);
    // One second outlasts both the tap report and the long press, so a late message would have
    // arrived by the time the list is checked.
    settle(1);
    EXPECT_TRUE(weak.expired()) << "hold " << hold;
    EXPECT_EQ(delegate->messages, (std::vector<std::string>{"touched"})) << "hold " << hold;
  }
}
