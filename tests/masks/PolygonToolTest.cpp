// The polygon through the mask view: vertices by taps, a vertex inserted on
// an edge, one deleted from the edit menu, grabbing and cancelling, the
// double tap, and the accepted triangle against the rasteriser.

#include <gtest/gtest.h>

#include "core/oZImage.h"
#include "masks/KPPolygonMaskMenuView.h"
#include "masks/OutlineToolFixture.h"
#include "masks/oZLassoAlgo.h"
#include "masks/oZMaskPolygon.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/ViewController.h"

namespace {

using namespace masktest;

class PolygonToolTest : public OutlineToolFixture {
 protected:
  void SetUp() override {
    OutlineToolFixture::SetUp();
    driver_ = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{{kWidth, kHeight}, plat::InterfaceIdiom::Tablet, 1});
    screen_ = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver_->window().setRootViewController(screen_);
    screen_->view()->addSubview(view_);
    useLayer(makeAlpha(kWidth, kHeight, [](int, int) { return 255; }));
    polygon_ = std::make_shared<oZMaskPolygon>();
    useTool(polygon_);
    tick();
    const plat::Size target = polygon_->target()->size();
    host_->screenScale = {kWidth / target.width, kHeight / target.height};
  }
  void TearDown() override {
    plat::ui::MenuController::sharedMenuController().hideMenu();
    polygon_.reset();
    OutlineToolFixture::TearDown();
    screen_.reset();
    driver_.reset();
  }
  // Vertices in view points.
  std::vector<plat::Point> verticesOnScreen() const {
    std::vector<plat::Point> points;
    const plat::Size s = host_->screenScale;
    for (const auto p : polygon_->vertices()) points.push_back({p.x * s.width, p.y * s.height});
    return points;
  }

  std::unique_ptr<plat::ui::HeadlessDriver> driver_;
  std::shared_ptr<plat::ui::ViewController> screen_;
  std::shared_ptr<oZMaskPolygon> polygon_;
};

TEST_F(PolygonToolTest, TapsInsertDeleteAndAcceptATriangle) {
  ASSERT_TRUE(polygon_->initialized());
  tap({100, 100});
  tap({300, 100});
  EXPECT_FALSE(polygon_->isButtonEnabled(1)) << "accept from three vertices on";
  tap({200, 250});
  ASSERT_EQ(polygon_->vertices().size(), 3u);
  EXPECT_TRUE(polygon_->isButtonEnabled(1));
  tap({110, 110});
  EXPECT_EQ(polygon_->vertices().size(), 3u) << "near a vertex: grabbed, not added";

  tap({200, 104});  // near the edge 0 - 1: inserted between them
  const auto inserted = verticesOnScreen();
  ASSERT_EQ(inserted.size(), 4u);
  EXPECT_NEAR(inserted[1].x, 200, 0.5);
  EXPECT_EQ(polygon_->selectedPoint(), 1);
  screenshot("polygon_inserted_vertex");

  tap({200, 104});  // grabs it (after an insert: no menu yet)
  EXPECT_FALSE(polygon_->menuView());
  tap({200, 104});  // grabs it again without moving: the menu
  ASSERT_TRUE(polygon_->menuView());
  auto& menu = plat::ui::MenuController::sharedMenuController();
  ASSERT_TRUE(menu.isMenuVisible());
  ASSERT_EQ(menu.menuItems().size(), 1u);
  EXPECT_EQ(menu.menuItems()[0].title, "Delete");
  menu.menuItems()[0].action();
  EXPECT_EQ(polygon_->vertices().size(), 3u);
  EXPECT_FALSE(polygon_->menuView());

  // The rasteriser's alpha of the same triangle.
  const auto vertices = polygon_->vertices();
  oZLassoAlgo algo(polygon_->target()->size());
  algo.startTracking(vertices[0]);
  algo.nextPoint(vertices[1]);
  algo.nextPoint(vertices[2]);
  algo.close();
  oZImage reference(int(polygon_->target()->size().width), int(polygon_->target()->size().height));
  algo.writeIntoAlphaOfImage(reference, true, 0);

  polygon_->buttonPressed(1);
  EXPECT_EQ(polygon_->currentTask(), oZMaskPolygonTaskApply);
  tick();
  plat::RunLoop::main().runPending();
  EXPECT_EQ(history_->numberOfUndo(), 1) << "one mask step";
  EXPECT_TRUE(polygon_->vertices().empty()) << "the outline goes after the accept";
  EXPECT_EQ(pixelAt(layer_->image(), 200, 150)[3], 0);
  EXPECT_EQ(pixelAt(layer_->image(), 30, 280)[3], 255);
  // The layer's alpha follows the reference at every layer pixel centre
  // (nearest working pixel) away from the edges.
  const auto alpha = alphaOf(layer_->image());
  const double sx = reference.width() / double(kWidth), sy = reference.height() / double(kHeight);
  int mismatches = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t expected = reference.getAlphaY(int((x + 0.5) * sx), int((y + 0.5) * sy));
      mismatches += std::abs(int(alpha[size_t(y) * kWidth + size_t(x)]) - int(expected)) > 128;
    }
  EXPECT_LT(mismatches, 2 * (200 + 150 + 180)) << "only along the outline";
  screenshot("polygon_accepted_triangle");
  EXPECT_TRUE(tool_->undo());
  EXPECT_EQ(pixelAt(layer_->image(), 200, 150)[3], 255);
}

TEST_F(PolygonToolTest, GrabbingDraggingCancellingAndTheDoubleTap) {
  send('b', {100, 100});
  plat::RunLoop::main().advance(0.05);
  send('m', {150, 150});
  send('e', {150, 150});
  EXPECT_NEAR(verticesOnScreen()[0].x, 100, 0.5) << "the first vertex does not follow its own touch";
  send('b', {100, 100});
  plat::RunLoop::main().advance(0.05);
  send('m', {120, 130});
  send('e', {120, 130});
  EXPECT_NEAR(verticesOnScreen()[0].x, 120, 0.5) << "a later touch drags it";
  send('b', {120, 130});
  plat::RunLoop::main().advance(0.05);
  send('m', {160, 160});
  send('c', {160, 160});
  EXPECT_NEAR(verticesOnScreen()[0].x, 120, 0.5) << "a cancelled drag puts it back";

  tap({300, 100});
  tap({300, 250});
  tap({100, 250});
  ASSERT_EQ(polygon_->vertices().size(), 4u);
  tap({200, 40});     // first tap of a double tap: a new vertex
  tap({200, 40}, 2);  // second tap: taken out again, apply highlighted
  EXPECT_EQ(polygon_->vertices().size(), 4u);
  EXPECT_EQ(host_->highlights, 1);
}

// Taps made before the first tick has set the tool up wait for it: that
// tick places them as the same taps made a moment later, each with its own
// tap count (the double tap still takes its vertex back and points at
// accept), and accepting gives one step and the same pixels.
TEST_F(PolygonToolTest, TapsBeforeTheSetUpArePlacedByIt) {
  const auto taps = [this] {
    tap({100, 100});
    tap({300, 100});
    tap({200, 250});
    tap({200, 40});
    tap({200, 40}, 2);
  };
  std::vector<std::vector<plat::Point>> outlines;
  std::vector<std::vector<uint8_t>> layers;
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "tapped on a ready tool" : "tapped before the set-up");
    if (!ready) {
      polygon_ = std::make_shared<oZMaskPolygon>();
      useTool(polygon_);
    }
    const int highlights = host_->highlights;
    taps();
    if (!ready) {
      EXPECT_TRUE(polygon_->vertices().empty()) << "nothing is placed before the target is there";
      tick();
    }
    outlines.push_back(polygon_->vertices());
    EXPECT_EQ(host_->highlights, highlights + 1);
    const int steps = history_->numberOfUndo();
    polygon_->buttonPressed(1);
    tick();
    plat::RunLoop::main().runPending();
    EXPECT_EQ(history_->numberOfUndo(), steps + 1) << "one mask step";
    layers.push_back(alphaOf(layer_->image()));
    EXPECT_EQ(pixelAt(layer_->image(), 200, 150)[3], 0) << "the triangle is masked";
    EXPECT_TRUE(tool_->undo());
  }
  EXPECT_EQ(outlines[0].size(), 3u);
  EXPECT_EQ(outlines[1], outlines[0]);
  EXPECT_TRUE(layers[1] == layers[0]) << "the same masked pixels";
}

}  // namespace
