/*
 * Drives a KPFilterView on a headless 400 by 400 screen and checks the outline it computes, the
 * touches it reports and when it paints. Outline tests pass a blend info straight through the
 * overlay's two conversion steps and read back its four vertices. Touch tests send paths through
 * the driver, advance its clock and read the counters of a recording delegate. Drawing tests
 * change shared app data or the overlay's own switch and count painted pixels in a snapshot.
 */
#include <cmath>
#include <vector>

#include "ClassicFixture.h"
#include "classic/KPFilterView.h"
#include "classic/KPFilterViewDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ViewController.h"
#include "support/Reports.h"
#include "uikit/PaintedPixels.h"

using plat::Point;

namespace {

// Counts calls and ignores the touches and event passed in. The counts run on for the whole test,
// so a test with several cases sets them back to zero itself.
struct RecordingOverlayDelegate : KPFilterViewDelegate {
  int touched = 0;
  int tapped = 0;
  void filterViewTouched() override { ++touched; }
  void filterViewTappedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override { ++tapped; }
};

// The tolerance absorbs float rounding: the cosine of a quarter turn held in a float is not
// exactly zero, so turned corners miss whole numbers slightly.
void expectNear(Point actual, Point expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

class FilterViewTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{{400, 400}, plat::InterfaceIdiom::Phone, 1});
    host = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver->window().setRootViewController(host);
    // The overlay fills the screen from (0, 0), so a point given to the driver is the same point
    // in the overlay.
    overlay = plat::ui::View::make<KPFilterView>(plat::Rect{0, 0, 400, 400});
    overlay->setDelegate(recorder);
    // Touches reach it directly here; on the screen the gesture layer
    // forwards them.
    overlay->setUserInteractionEnabled(true);
    host->view()->addSubview(overlay);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
  // The views go before the base class tears down. The overlay may already be null here, since one
  // test drops it early; resetting it again does nothing.
  void TearDown() override {
    overlay.reset();
    host.reset();
    ClassicScreenTest::TearDown();
  }

  // The outline of `info` for a canvas image at (100, 100, 200, 200).
  std::array<Point, 4> outline(const oZBlendInfo& info, float zoom = 1, Point pan = {}) {
    // The inner call places the layer's rectangle and the outer one stores its corners in the
    // overlay, so each call replaces the vertices of the one before. Note that pan comes before
    // zoom here, the reverse of this helper's own parameters.
    overlay->convertInternalBlendInfoToVertices(
        overlay->getInternalBlendInfoBoundRectContentOffsetZoomScale(info, {100, 100, 200, 200}, pan, zoom));
    return overlay->vertices();
  }

  // The path needs at least one point. A single point gives a touch down and up with no moves
  // between.
  void touch(const std::vector<Point>& path, int tapCount = 1) {
    const int id = driver->touchDown(path.front(), tapCount);
    for (size_t i = 1; i < path.size(); ++i) driver->touchMove(id, path[i]);
    driver->touchUp(id);
  }

  std::shared_ptr<plat::ui::ViewController> host;
  std::shared_ptr<KPFilterView> overlay;
  std::shared_ptr<RecordingOverlayDelegate> recorder = std::make_shared<RecordingOverlayDelegate>();
};

TEST_F(FilterViewTest, OutlineCountsTheOffsetFromTheRightAndBottomEdges) {
  struct Case {
    const char* what;
    oZBlendInfo info;
    float zoom;
    Point pan;
    Point topLeft, bottomRight;
  };
  // The canvas spans 100 to 300 on both axes. With scale 0.5 and offset 0.25 the layer is 100
  // wide, its right edge is 300 - 0.25 * 200 = 250 and its left edge 150. Zoom 2 doubles distances
  // from the centre at 200, so 100 becomes 0 and 300 becomes 400. The pan is added last: (100,
  // 100) moves to (130, 80).
  const std::vector<Case> cases{
      {"bottom-right quarter", classictest::placement(0.5, 0), 1, {}, {200, 200}, {300, 300}},
      {"top-left quarter", classictest::placement(0.5, 0.5), 1, {}, {100, 100}, {200, 200}},
      {"whole canvas", classictest::placement(1, 0), 1, {}, {100, 100}, {300, 300}},
      {"centred half", classictest::placement(0.5, 0.25), 1, {}, {150, 150}, {250, 250}},
      {"zoomed twice about the centre", classictest::placement(1, 0), 2, {}, {0, 0}, {400, 400}},
      {"panned", classictest::placement(0.5, 0.5), 1, {30, -20}, {130, 80}, {230, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto v = outline(c.info, c.zoom, c.pan);
    // Vertices run top left, top right, bottom right, bottom left.
    expectNear(v[0], c.topLeft);
    expectNear(v[1], {c.bottomRight.x, c.topLeft.y});
    expectNear(v[2], c.bottomRight);
    expectNear(v[3], {c.topLeft.x, c.bottomRight.y});
  }
}

TEST_F(FilterViewTest, OutlineTurnsWithTheLayerAboutItsCentre) {
  // The unturned square spans 150 to 250 about (200, 200). Its top left corner lies at (-50, -50)
  // from the centre and turns to (50, -50), which is (250, 150): clockwise on screen, as y grows
  // downwards.
  const auto v = outline(classictest::placement(0.5, 0.25, static_cast<float>(M_PI / 2)));
  // A quarter turn maps the square onto itself with the corners moved on by one.
  expectNear(v[0], {250, 150});
  expectNear(v[1], {250, 250});
  expectNear(v[2], {150, 250});
  expectNear(v[3], {150, 150});
}

TEST_F(FilterViewTest, ShortStillTouchesBecomeTapsAfterTheDelay) {
  struct Case {
    const char* what;
    std::vector<Point> path;
    int tapCount;
    int taps;
  };
  std::vector<Point> wiggle49{{100, 100}};
  // The points jitter by at most 0.5 across and 0.2 down, so they stay well inside the 2 point
  // limit and the last point alone sets the final distance.
  for (int i = 0; i < 49; ++i) wiggle49.push_back({100 + (i % 2) * 0.5, 100 + (i % 3) * 0.1});
  wiggle49.push_back({101.9, 100});
  std::vector<Point> wiggle50 = wiggle49;
  // The extra point goes in before the last one, so both paths end 1.9 points away and differ only
  // in their number of moves.
  wiggle50.insert(wiggle50.end() - 1, Point{100.3, 100.3});
  const std::vector<Case> cases{
      {"still", {{100, 100}}, 1, 1},
      {"49 moves, 1.9 points away", wiggle49, 1, 1},
      {"50 moves", wiggle50, 1, 0},
      {"2 points away", {{100, 100}, {102, 100}}, 1, 0},
      {"second tap of a double tap", {{100, 100}}, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recorder->tapped = 0;
    touch(c.path, c.tapCount);
    // The two advances add up to 0.21 s, which puts one check on each side of the 0.2 s delay.
    driver->advance(0.19);
    EXPECT_EQ(recorder->tapped, 0) << "not before 0.2 s";
    driver->advance(0.02);
    EXPECT_EQ(recorder->tapped, c.taps);
  }

  // A new touch within the delay cancels the pending tap.
  recorder->tapped = 0;
  touch({{100, 100}});
  driver->advance(0.1);
  // This finger stays down during the check, so a tap counted there could only come from the first
  // touch.
  const int id = driver->touchDown({200, 200});
  driver->advance(0.3);
  EXPECT_EQ(recorder->tapped, 0);
  driver->touchUp(id);

  // A removed overlay gets no late tap.
  touch({{100, 100}});
  // The overlay goes while its tap is still pending. The fixture keeps its own reference to the
  // recorder, so the count can still be read afterwards.
  overlay->removeFromSuperview();
  overlay.reset();
  driver->advance(0.3);
  EXPECT_EQ(recorder->tapped, 0);
}

TEST_F(FilterViewTest, ClassicEditionReportsTouchesButNoTaps) {
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  // Releasing the shared instance after setting the identifier makes the next getAppData build a
  // new one that sees it. The assertion stops the test if the switch did not take, since the
  // counts below would then mean nothing.
  oZAppData::releaseSharedInstance();
  ASSERT_TRUE(oZAppData::getAppData()->isClassicVersion());
  touch({{100, 100}});
  driver->advance(0.3);
  EXPECT_EQ(recorder->touched, 1);
  EXPECT_EQ(recorder->tapped, 0);
}

TEST_F(FilterViewTest, DrawsOnlyWhenTheBoundaryIsShown) {
  const auto appData = oZAppData::getAppData();
  appData->getLayerStack()->addLayer(
      classictest::colourLayer({100, 100}, 1, 0, 0, classictest::placement(0.5, 0)));
  // Takes a new snapshot on each call, so every count reflects the switches as they stand at that
  // moment.
  const auto painted = [&] { return uikittest::paintedPixels(overlay->snapshot(1)); };
  appData->setDisplayLayerBorundary(false);
  EXPECT_EQ(painted(), 0);
  appData->setDisplayLayerBorundary(true);
  // The boundary flag is now on, so the overlay's own switch is what must keep it blank. The last
  // step clears that switch and leaves the view-only mode to do it.
  overlay->setDisabledDrawLayerBoundary(true);
  EXPECT_EQ(painted(), 0);
  overlay->setDisabledDrawLayerBoundary(false);
  appData->setViewOnlyLayer(true);
  EXPECT_EQ(painted(), 0);
}

TEST_F(FilterViewTest, CurrentIndexPastTheStackDrawsNothing) {
  const auto appData = oZAppData::getAppData();
  auto& stack = *appData->getLayerStack();
  stack.addLayer(classictest::colourLayer({100, 100}, 1, 0, 0, classictest::placement(0.5, 0)));
  // With one layer the only valid index is 0, so 1 is the first index past the end.
  stack.setCurrentLayerIndex(1);
  // Must exist before the call below so that it can collect the report. Exactly one is expected,
  // and the vertices must all be at the origin.
  testsupport::ExpectedReports reports;
  overlay->convertBlendInfoToVertices();
  EXPECT_EQ(reports.takeInvariant("KPFilterView::convertBlendInfoToVertices"), 1);
  for (const auto& v : overlay->vertices()) expectNear(v, {0, 0});
}

}  // namespace
