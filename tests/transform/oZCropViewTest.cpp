/*
 * Checks the crop rectangle's geometry on a crop view alone, without dialog or photo. Most tests
 * are tables: each case sets a starting rectangle, sends one touch or chooses a ratio, and
 * compares the result exactly. What a drag does depends on the part the touch takes, on the ratio
 * in force and on the work area, which is the view less 10 points on each side. Because one view
 * serves all cases of a table, the state a case relies on has to be set again each time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CropFixture.h"
#include "transform/oZCropView.h"

using plat::Point;
using plat::Rect;

namespace {

// Prints a rectangle for the failure messages, in the order x, y, width, height.
std::string show(const Rect& r) {
  return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) +
         ", " + std::to_string(r.height()) + ")";
}

}  // namespace

// A crop view alone, 220 by 170 points: its work area is (10, 10, 200, 150).
class CropViewTest : public CropFixture {
 protected:
  void SetUp() override {
    CropFixture::SetUp();
    // The view has to be in the window before any touch, since inWindow() converts through its
    // superviews and the driver sends touches to the window.
    root->view()->addSubview(cropView);
    settle(plat::ui::HeadlessDriver::kFrame);
  }

  Point inWindow(Point p) const { return cropView->convertPointToView(p, nullptr); }

  // Sends the whole distance as one move, so the clamping has to cope with a jump far past the
  // limits and not just with small steps.
  void drag(Point from, Point delta) {
    const int id = driver->touchDown(inWindow(from));
    driver->touchMove(id, inWindow({from.x + delta.x, from.y + delta.y}));
    driver->touchUp(id);
  }

  std::shared_ptr<oZCropView> cropView = plat::ui::View::make<oZCropView>(Rect{0, 0, 220, 170});
};

TEST_F(CropViewTest, StartsOnTheWholeWorkArea) {
  EXPECT_EQ(cropView->workArea(), (Rect{10, 10, 200, 150}));
  EXPECT_EQ(cropView->cropRect(), (Rect{10, 10, 200, 150}));
  EXPECT_EQ(cropView->getCropRect(), (Rect{0, 0, 1, 1}));
  // The dimming covers everything outside the rectangle, the margin included.
  EXPECT_EQ(cropView->leftCoverRect(), (Rect{0, 0, 10, 170}));
  EXPECT_EQ(cropView->bottomCoverRect(), (Rect{10, 160, 200, 10}));
}

TEST_F(CropViewTest, ATouchTakesTheNearestPartWithinFiftyPoints) {
  struct Case {
    Rect rect;
    Point point;
    oZCropView::TouchType type;
  };
  // Its centre is (110, 85), its right edge at 180 and its bottom at 150. The edge touches below
  // lie 40 or 45 points outside, within the limit of 50, and some of them fall outside the view
  // itself.
  const Rect wide{40, 20, 140, 130};
  const std::vector<Case> cases{
      {wide, {110, 85}, oZCropView::Move},
      {wide, {180, 150}, oZCropView::BottomRight},
      {wide, {40, 20}, oZCropView::TopLeft},
      {wide, {180, 20}, oZCropView::TopRight},
      {wide, {40, 150}, oZCropView::BottomLeft},
      {wide, {110, -20}, oZCropView::Top},
      {wide, {0, 85}, oZCropView::Left},
      {wide, {110, 195}, oZCropView::Bottom},
      {wide, {225, 85}, oZCropView::Right},
      {wide, {300, 300}, oZCropView::None},
      // Inside, but further than 50 points from the centre and every edge.
      {{10, 10, 200, 150}, {62, 62}, oZCropView::Move},
      // The centre comes before the corners: a small rectangle moves from near its corner.
      {{60, 40, 60, 60}, {112, 92}, oZCropView::Move},
  };
  // Two cases turn on distances. (62, 62) is 52 points from the left and top edges and 53.2 from
  // the centre, yet still moves the rectangle. (112, 92) is 31 points from the small rectangle's
  // centre and 11 from its corner, and the centre wins.
  for (const auto& c : cases) {
    cropView->setCropRect(c.rect);
    EXPECT_EQ(cropView->touchTypeAtPoint(c.point), c.type) << c.point.x << "," << c.point.y;
  }
}

TEST_F(CropViewTest, FreeDragsStayInsideTheWorkArea) {
  struct Case {
    const char* what;
    Rect start;
    Point touch;
    Point delta;
    Rect expected;
  };
  // The work area ends at x 210 and y 160. An edge pushed past its opposite stops 2 points short
  // of it, at 158 or 208. A move keeps the size, so a rectangle 100 by 80 stops at 210 - 100 = 110
  // and 160 - 80 = 80. Corners shift by the finger's travel and do not jump to it: a touch at (12,
  // 12) moved by (20, 10) takes the corner from (10, 10) to (30, 20).
  const std::vector<Case> cases{
      {"right in", {10, 10, 200, 150}, {210, 85}, {-40, 0}, {10, 10, 160, 150}},
      {"right out stops at the edge", {10, 10, 150, 150}, {160, 85}, {60, 0}, {10, 10, 200, 150}},
      {"left in", {10, 10, 200, 150}, {10, 85}, {30, 0}, {40, 10, 170, 150}},
      {"left out stops at the edge", {40, 10, 170, 150}, {40, 85}, {-60, 0}, {10, 10, 200, 150}},
      {"top out stops at the edge", {10, 40, 200, 120}, {110, 40}, {0, -60}, {10, 10, 200, 150}},
      {"top past the bottom keeps 2 points", {10, 10, 200, 150}, {110, 10}, {0, 300}, {10, 158, 200, 2}},
      {"left past the right keeps 2 points", {10, 10, 200, 150}, {10, 85}, {400, 0}, {208, 10, 2, 150}},
      // The bottom edge reaches the area's bottom as the other edges do.
      {"bottom out reaches the edge", {10, 10, 200, 120}, {110, 130}, {0, 100}, {10, 10, 200, 150}},
      {"bottom-right out", {10, 10, 150, 100}, {158, 108}, {100, 100}, {10, 10, 200, 150}},
      {"bottom-left out", {40, 10, 170, 100}, {42, 108}, {-100, 100}, {10, 10, 200, 150}},
      {"top-left in", {10, 10, 200, 150}, {12, 12}, {20, 10}, {30, 20, 180, 140}},
      {"top-right in", {10, 10, 200, 150}, {208, 12}, {-20, 10}, {10, 20, 180, 140}},
      {"move stops at the right and bottom", {30, 30, 100, 80}, {80, 70}, {200, 200}, {110, 80, 100, 80}},
      {"move stops at the left and top", {30, 30, 100, 80}, {80, 70}, {-200, -200}, {10, 10, 100, 80}},
  };
  for (const auto& c : cases) {
    cropView->setCropRect(c.start);
    drag(c.touch, c.delta);
    EXPECT_EQ(cropView->cropRect(), c.expected) << c.what << ": " << show(cropView->cropRect());
  }
}

TEST_F(CropViewTest, RatioDragsKeepTheRatioInsideTheWorkArea) {
  struct Case {
    const char* what;
    float ratio;
    Rect start;
    Point touch;
    Point delta;
    Rect expected;
  };
  // An edge drag grows the other side evenly about its middle. From 120 points square centred on y
  // 80, 40 more would need 160 points, but only 70 are free above the centre, so it stops at 140.
  // A corner drag keeps the opposite corner: at ratio 2, 30 across outweighs 5 down, giving 130 by
  // 65. The top is touched at (70, 55), because (110, 60) is only 45 points from the centre and
  // would move the rectangle.
  const std::vector<Case> cases{
      {"right grows about the middle", 1, {40, 20, 120, 120}, {160, 80}, {20, 0}, {40, 10, 140, 140}},
      {"right pulled back at the top", 1, {40, 20, 120, 120}, {160, 80}, {40, 0}, {40, 10, 140, 140}},
      {"top grows about the middle", 2, {20, 60, 180, 90}, {70, 55}, {0, -10}, {10, 50, 200, 100}},
      {"top pulled back at the sides", 2, {20, 60, 180, 90}, {70, 55}, {0, -20}, {10, 50, 200, 100}},
      {"bottom-right follows the wider move", 2, {20, 20, 100, 50}, {118, 68}, {30, 5}, {20, 20, 130, 65}},
      {"top-right mirrors the move", 2, {20, 60, 120, 60}, {138, 62}, {20, -3}, {20, 50, 140, 70}},
      {"bottom-right clipped by the area", 2, {20, 20, 100, 50}, {118, 68}, {5, 200}, {20, 20, 190, 95}},
  };
  for (const auto& c : cases) {
    // The ratio comes first, so that the starting rectangle set next is the one the drag begins
    // with.
    cropView->setAspectRatio(c.ratio);
    cropView->setCropRect(c.start);
    drag(c.touch, c.delta);
    EXPECT_EQ(cropView->cropRect(), c.expected) << c.what << ": " << show(cropView->cropRect());
  }
}

TEST_F(CropViewTest, ChoosingAnEntryFitsTheRectangleToItsRatio) {
  struct Case {
    KPAspectInfo info;
    Rect start;
    Rect expected;
  };
  // The largest rectangle of the ratio in the 200 by 150 area, in whole points. For 16:9 the
  // height rounds to 112, and 112 × 16/9 = 199.1 makes the width 199. The 4:3 case shows that a
  // narrow rectangle grows back to the full width. An entry of 0 by 0 is free and leaves the
  // rectangle alone.
  const std::vector<Case> cases{
      // 16:9 in single precision: 200 / 1.7777778 falls just short of 112.5.
      {{16, 9}, {10, 10, 200, 150}, {10, 10, 199, 112}},
      {{1, 1}, {10, 10, 200, 150}, {10, 10, 150, 150}},
      {{9, 16}, {10, 10, 200, 150}, {10, 10, 84, 150}},
      {{4, 3}, {10, 10, 100, 150}, {10, 10, 200, 150}},
      {{0, 0}, {20, 30, 50, 40}, {20, 30, 50, 40}},
      {{1080, 566, KPAspectInfo::kTypePixelFormat, "Landscape"}, {10, 10, 200, 150}, {10, 10, 200, 105}},
  };
  for (const auto& c : cases) {
    cropView->setCropRect(c.start);
    cropView->setAspectInfo(c.info);
    EXPECT_EQ(cropView->cropRect(), c.expected) << c.info.label() << ": " << show(cropView->cropRect());
    EXPECT_EQ(cropView->aspectRatio(), c.info.ratio());
  }
}

TEST_F(CropViewTest, NewLayoutsKeepTheRectangleRelativeToTheWorkArea) {
  // Taken relative to the area: (60 - 10) / 200 and (47.5 - 10) / 150 are both 0.25. The half
  // point survives here, so rounding belongs to the layout and not to this setter.
  cropView->setCropRect({60, 47.5, 100, 75});
  EXPECT_EQ(cropView->getCropRect(), (Rect{0.25, 0.25, 0.5, 0.5}));
  // 0.5 of 201 is 100.5: rounded away from zero, not to even.
  cropView->setFrame({0, 0, 221, 171});
  settle(plat::ui::HeadlessDriver::kFrame);
  // The area is now 201 by 151. The origin comes to (60.25, 47.75) and the size to 100.5 by 75.5,
  // each rounded by itself.
  EXPECT_EQ(cropView->cropRect(), (Rect{60, 48, 101, 76}));

  cropView->setAspectInfo({1, 1});
  // A square takes different shares of an oblong area's sides, so scaling each side alone would
  // stretch it. For example, 150 points in 200 by 150 is 0.75 by 1, which makes 225 by 180 in a
  // 300 by 180 area. The ratio has to be applied again after each layout.
  for (const Rect frame : {Rect{0, 0, 320, 200}, Rect{0, 0, 151, 307}, Rect{0, 0, 375, 287}}) {
    cropView->setFrame(frame);
    settle(plat::ui::HeadlessDriver::kFrame);
    EXPECT_EQ(cropView->cropRect().width(), cropView->cropRect().height()) << show(cropView->cropRect());
  }
}

TEST_F(CropViewTest, TheSizeLabelCountsFullResolutionPixels) {
  cropView->setImageSize({4000, 3000});
  EXPECT_EQ(cropView->getCropSizeAsString(), "4000x3000");
  cropView->setCropRect({10, 10, 100, 150});
  // Half of the 200-point width counts as half of 4000 pixels, and the full height as all 3000.
  EXPECT_EQ(cropView->getCropSizeAsString(), "2000x3000");
  // A square crop counts the shorter side twice.
  cropView->setAspectRatio(1);
  EXPECT_EQ(cropView->getCropSizeAsString(), "2000x2000");
  cropView->setAspectInfo({1080, 566, KPAspectInfo::kTypePixelFormat, "Landscape"});
  // A pixel format names its own size, whatever the rectangle covers.
  EXPECT_EQ(cropView->getCropSizeAsString(), "1080x566");
  cropView->setImageSize({0.4, 3000});
  // An image less than a pixel wide gives no text at all, even with a pixel format still chosen.
  EXPECT_EQ(cropView->getCropSizeAsString(), std::nullopt);
}
