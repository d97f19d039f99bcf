// The crop overlay on a headless phone over an image rectangle of 300 by
// 200 points at (40, 150): grips, limits, ratios and what the delegate hears.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "transform/KPBaseCropView.h"
#include "transform/KPBaseCropViewDelegate.h"
#include "uikit/UIKitScreenTest.h"

using plat::Point;
using plat::Rect;

namespace {

// Keeps each reported rectangle in order, so tests can check both how often the overlay reports
// and what.
class RecordingCropViewDelegate : public KPBaseCropViewDelegate {
 public:
  void baseCropViewRectChangedRect(KPBaseCropView&, Rect rect) override { reports.push_back(rect); }
  std::vector<Rect> reports;
};

class KPBaseCropViewTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    overlay = plat::ui::View::make<KPBaseCropView>(screen->view()->bounds());
    // The provider reads the member when it is called, so a test can change `image` later and have
    // the overlay pick it up.
    overlay->setImageRectProvider([this] { return image; });
    overlay->setCropImageSize({1500, 1000});
    overlay->setDelegate(delegate);
    screen->view()->addSubview(overlay);
    // Starts each test from the whole image. The delegate is already set here, and the gesture
    // test counts its reports from zero, so this reset must not report.
    overlay->resetCropRect();
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
  void TearDown() override {
    overlay.reset();
    UIKitScreenTest::TearDown();
  }

  Rect image{40, 150, 300, 200};
  std::shared_ptr<RecordingCropViewDelegate> delegate = std::make_shared<RecordingCropViewDelegate>();
  std::shared_ptr<KPBaseCropView> overlay;
};

TEST_F(KPBaseCropViewTest, GripsAreFoundByDistanceFirstMatchWins) {
  // The point (480, 170) lies 200 points right of the rectangle and still counts as Top, since its
  // height is within 20 points of the edge at 190. The point (102, 192) is near two edges, but the
  // corner wins.
  overlay->setCropRect({0.2, 0.2, 0.6, 0.6});  // (100, 190) to (280, 310)
  const std::vector<std::pair<Point, KPBaseCropView::TouchType>> cases{
      {{190, 250}, KPBaseCropView::Move},       {{280, 310}, KPBaseCropView::BottomRight},
      {{102, 192}, KPBaseCropView::TopLeft},    {{278, 192}, KPBaseCropView::TopRight},
      {{100, 310}, KPBaseCropView::BottomLeft}, {{480, 170}, KPBaseCropView::Top},
      {{80, 240}, KPBaseCropView::Left},        {{190, 330}, KPBaseCropView::Bottom},
      {{300, 240}, KPBaseCropView::Right},      {{150, 260}, KPBaseCropView::Move},
      {{5, 60}, KPBaseCropView::None}};
  for (const auto& [point, type] : cases)
    EXPECT_EQ(overlay->getTouchType(point), type) << point.x << "," << point.y;
}

// The bottom edge reaches the image's bottom like the other edges, so a
// full-height crop cuts nothing.
TEST_F(KPBaseCropViewTest, EveryEdgeReachesTheImageAndSidesStayAtLeastTwoPoints) {
  // Each drag starts on an edge and ends beyond the image: the bottom goes from 310 towards 500
  // and must stop at 350, the right from 280 towards 370 and must stop at 340.
  overlay->setCropRect({0.2, 0.2, 0.6, 0.6});
  driver->drag({{190, 310}, {190, 500}});
  driver->drag({{280, 250}, {370, 250}});
  driver->drag({{190, 190}, {190, 10}});
  driver->drag({{100, 250}, {0, 250}});
  EXPECT_EQ(overlay->getCropRect(), (Rect{0, 0, 1, 1}));
  screenshot("crop_overlay_full");

  overlay->setCropRect({0.2, 0.2, 0.6, 0.6});
  // The bottom edge is pulled far above the top edge at 190. It must stop at the minimum side and
  // neither turn the rectangle over nor push the top edge.
  driver->drag({{190, 310}, {190, 0}});
  EXPECT_NEAR(overlay->cropRect().height(), KPBaseCropView::kMinimumSide, 1e-9);
  EXPECT_NEAR(overlay->cropRect().y(), 190, 1e-9) << "the top edge stays";
}

TEST_F(KPBaseCropViewTest, ARatioFitsTheRectangleAndHoldsWhileDragging) {
  overlay->setAspectRatio(1);
  EXPECT_EQ(overlay->cropRect(), (Rect{40, 150, 200, 200})) << "a square of the full height at the left";
  // Pulling the right edge to 330 asks for a side of 290 points, but the image is just 200 high.
  driver->drag({{240, 250}, {330, 250}});
  EXPECT_EQ(overlay->cropRect(), (Rect{40, 150, 200, 200}))
      << "the height cannot grow, so neither can the width";

  overlay->resetCropRect();
  // At 16 to 9 the full width of 300 needs a height of 168.75, which fits into 200, so here the
  // width is the limit.
  overlay->setAspectRatio(16.0 / 9);
  driver->drag({{340, 300}, {300, 290}});
  const Rect r = overlay->cropRect();
  EXPECT_NEAR(r.width() / r.height(), 16.0 / 9, 1e-3);
  EXPECT_GE(r.x(), image.x());
  EXPECT_LE(r.maxY(), image.maxY() + 1e-9);
  screenshot("crop_overlay_wide");
}

TEST_F(KPBaseCropViewTest, DelegateHearsTheFractionsAtTheEndOfAGestureOnly) {
  // Two moves make one gesture and one report. The bottom edge goes from 350 to 250, half of the
  // 200 points, so 1000 pixels of height become 500.
  driver->drag({{190, 350}, {190, 300}, {190, 250}});
  ASSERT_EQ(delegate->reports.size(), 1u);
  EXPECT_NEAR(delegate->reports[0].height(), 0.5, 1e-9);
  EXPECT_EQ(overlay->getCropSizeAsString(), "1500x500");

  driver->tap({5, 60});
  EXPECT_EQ(delegate->reports.size(), 1u) << "a tap beside every grip reports nothing";

  // After the drag this point lies on the bottom edge. The test leaves open how many of the two
  // taps report and fixes just the last rectangle.
  driver->tap({190, 250}, 2);
  EXPECT_GE(delegate->reports.size(), 2u) << "taps on a grip report";
  EXPECT_EQ(delegate->reports.back(), (Rect{0, 0, 1, 1})) << "a double tap restores the whole image";
}

TEST_F(KPBaseCropViewTest, ZoomingAndSyncingKeepsTheFractionalCrop) {
  overlay->setCropRect({0.25, 0.1, 0.5, 0.4});
  // The crop is kept as fractions and laid out again on the new rectangle: x is 0 + 0.25 * 600 =
  // 150, y is 100 + 0.1 * 400 = 140, and the size is 300 by 160.
  image = {0, 100, 600, 400};
  overlay->syncWithLayer();
  EXPECT_EQ(overlay->cropRect(), (Rect{150, 140, 300, 160}));
  EXPECT_EQ(overlay->getCropRect(), (Rect{0.25, 0.1, 0.5, 0.4}));
}

}  // namespace
