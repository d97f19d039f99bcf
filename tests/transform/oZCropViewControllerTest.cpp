/*
 * Drives the crop dialog through a headless window with taps, drags, pinches, keys and the mouse,
 * then checks its layout and what it reports to its delegate. The fixture gives the dialog its
 * delegate, preview and original size before pushing it, and waits for the push to settle.
 * Gestures are written in the crop view's coordinates and converted to the window's. The reported
 * rectangle combines two states, the rectangle inside the crop view and the zoom and offset of the
 * scroll view beneath it, so many checks look at both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CropFixture.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TouchSynthesizer.h"
#include "transform/KPCropRatioCell.h"
#include "transform/KPCropRatioView.h"
#include "transform/oZCropView.h"
#include "transform/oZCropViewController.h"
#include "uikit/oZScrollView.h"

using plat::Point;
using plat::Rect;
using plat::ui::HeadlessDriver;
using plat::ui::IndexPath;

// The dialog pushed as the picker pushes it: a 400 by 300 preview of a
// 4000 by 3000 photo. On the 375 by 623 content area under the bar the
// photo shows 355 by 266.25 points, 10 from the sides, centred above the
// 100-point strip.
class CropDialogTest : public CropFixture {
 protected:
  // Item positions in the ratio strip, passed to chooseEntry(). They have to follow the order of
  // the strip's entries.
  static constexpr int kLandscape = 13;
  static constexpr int kWideLandscape = 6;

  void SetUp() override {
    CropFixture::SetUp();
    dialog->setDelegate(delegate);
    dialog->setImageToCrop(preview);
    dialog->setOriginalImageSize({4000, 3000});
    navigation->pushViewControllerAnimated(dialog, true);
    settle();
  }

  // Asks the dialog for its view on each call. A new view size replaces the photo's views, so a
  // reference kept across a relayout would point at the old one.
  oZCropView& crop() { return *dialog->cropView(); }
  oZScrollView& scroll() { return *dialog->scrollView(); }
  // A null target view means window coordinates, which is what the driver's touches take.
  Point inWindow(Point p) { return crop().convertPointToView(p, nullptr); }

  void chooseEntry(int64_t item) {
    auto collection = dialog->cropRatioView()->collectionView();
    // The entry may lie outside the visible part of the strip, where it has no cell to tap.
    // Scrolling without animation and letting one frame pass puts the cell in place before it is
    // looked up.
    collection->scrollToItemAtIndexPathAtScrollPositionAnimated(
        IndexPath::forItemInSection(item, 0), plat::ui::ScrollPositionCenteredHorizontally, false);
    settle(HeadlessDriver::kFrame);
    driver->tapView(*collection->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
    settle();
  }

  void drag(Point from, Point delta) {
    driver->drag({inWindow(from), inWindow({from.x + delta.x, from.y + delta.y})});
  }

  // Triggers the first right bar button directly, without a touch, and leaves the dialog on the
  // stack.
  void accept() { dialog->navigationItem()->rightBarButtonItems().at(0)->trigger(); }

  // The reported rectangle, from the crop view's relative rectangle and the photo's zoom and offset.
  Rect expectedReport() {
    const Rect r = crop().getCropRect();
    // The zoom goes through single precision because the result is compared for exact equality
    // with the report. A zoom kept in double could differ in the last bits.
    const double z = static_cast<float>(scroll().zoomScale());
    const Point o = scroll().contentOffset();
    const double w = scroll().bounds().width(), h = scroll().bounds().height();
    // Dividing by the zoom turns a share of the visible part into a share of the whole photo. The
    // offset is in zoomed points, so it is divided by the zoomed content size, w * z by h * z.
    return {r.x() / z + o.x / (w * z), r.y() / z + o.y / (h * z), r.width() / z, r.height() / z};
  }

  std::shared_ptr<RecordingCropDelegate> delegate = std::make_shared<RecordingCropDelegate>();
  std::shared_ptr<oZCropViewController> dialog = plat::ui::ViewController::make<oZCropViewController>();
  plat::graphics::Image preview = makePhoto(400, 300);
};

TEST_F(CropDialogTest, ThePhotoFillsTheAreaAboveTheStripUnderTheFreeRectangle) {
  EXPECT_EQ(dialog->title(), "Crop");
  // The 623-point area less the 100-point strip and two 10-point margins leaves 503. The photo
  // takes 266.25 of it, and half the rest, 118.375, goes above it.
  EXPECT_EQ(scroll().frame(), (Rect{10, 10 + (503 - 266.25) / 2, 355, 266.25}));
  // The crop view reaches 10 points past the photo on each side, so the photo starts at (10, 10)
  // in crop view coordinates.
  EXPECT_EQ(crop().frame(), scroll().frame().insetBy(-10, -10));
  // The rectangle is held in whole points, so its height is 266 although the photo shows 266.25.
  EXPECT_EQ(crop().cropRect(), (Rect{10, 10, 355, 266}));
  EXPECT_EQ(dialog->cropRatioContainer()->frame(), (Rect{0, 523, 375, 100}));
  EXPECT_EQ(crop().getCropSizeAsString(), "4000x3000");
  EXPECT_EQ(dialog->getFixedSize(), std::nullopt);
  // The back swipe is off while the dialog shows; it was on before.
  EXPECT_TRUE(dialog->originalSwipeBackGesture());
  EXPECT_FALSE(navigation->interactivePopGestureRecognizer()->isEnabled());
  screenshot("crop_dialog_free");
}

TEST_F(CropDialogTest, AcceptReportsTheRectangleAndSizeOfTheChosenFormat) {
  chooseEntry(kWideLandscape);
  // Sides in whole points cannot meet 16:9 exactly, hence the tolerance.
  EXPECT_NEAR(crop().cropRect().width() / crop().cropRect().height(), 16.0 / 9, 0.01);
  screenshot("crop_dialog_16x9");

  chooseEntry(kLandscape);
  EXPECT_EQ(crop().getCropSizeAsString(), "1080x566");
  screenshot("crop_dialog_pixel_format");
  const Rect start = crop().cropRect();
  // The right edge, then the top-left corner.
  drag({start.maxX(), start.midY()}, {-60, 0});
  // The touch starts 2 points inside the corner, close enough to take the corner and not an edge
  // or the whole rectangle.
  drag({start.minX() + 2, start.minY() + 2}, {30, 10});
  const Rect dragged = crop().cropRect();
  EXPECT_LT(dragged.width(), start.width() - 60);
  EXPECT_NEAR(dragged.width() / dragged.height(), 1080.0 / 566, 0.02);

  // Pinch the photo in, then move it with two fingers.
  const Point middle = inWindow({dragged.midX(), dragged.midY()});
  // The fingers go from 60 to 150 points apart, a factor of 2.5. The check below asks only for
  // more than 1.5, as it is the direction and rough size that matter.
  driver->pinch(middle, 60, 150);
  settle();
  EXPECT_GT(scroll().zoomScale(), 1.5);
  // The crop view and the scroll view each hold a zoom. They must stay in step, because the size
  // label follows one and the report the other.
  EXPECT_NEAR(crop().zoomScale(), scroll().zoomScale(), 0.05);
  const Point offsetBefore = scroll().contentOffset();
  // The two fingers stay 40 points apart all the way, so the gesture moves the photo without
  // zooming it. They travel 40 points left and 30 up, which makes both content offsets grow.
  auto ids = driver->touchesDown({middle, {middle.x + 40, middle.y}});
  for (int step = 1; step <= 5; ++step) {
    driver->touchesMove({{ids[0], {middle.x - 8.0 * step, middle.y - 6.0 * step}},
                         {ids[1], {middle.x + 40 - 8.0 * step, middle.y - 6.0 * step}}});
    driver->advance(HeadlessDriver::kFrame);
  }
  driver->touchesUp(ids);
  settle();
  EXPECT_GT(scroll().contentOffset().x, offsetBefore.x);
  EXPECT_GT(scroll().contentOffset().y, offsetBefore.y);
  screenshot("crop_dialog_zoomed_panned");

  accept();
  ASSERT_EQ(delegate->crops.size(), 1u);
  const auto& report = delegate->crops[0];
  EXPECT_EQ(report.image, preview);
  EXPECT_EQ(report.fixedSize, (KPNumberPair{1080, 566}));
  // Exact equality is intended: the dialog has to do the same arithmetic as expectedReport(),
  // single-precision zoom included.
  EXPECT_EQ(report.rect, expectedReport());
  EXPECT_EQ(report.rect, dialog->getCropRect());
  // In the photo's pixels the crop has the format's proportions.
  EXPECT_NEAR(report.rect.width() * 4000 / (report.rect.height() * 3000), 1080.0 / 566, 0.03);
  EXPECT_EQ(delegate->cancels, 0);
}

TEST_F(CropDialogTest, ThePinchKeepsTheZoomBetweenOneAndTen) {
  // About the centre of the 375 by 286.25 crop view.
  const Point middle = inWindow({187, 143});
  driver->pinch(middle, 150, 40);
  settle();
  EXPECT_EQ(crop().zoomScale(), 1);
  EXPECT_EQ(scroll().zoomScale(), 1);
  // Each pinch spreads the fingers tenfold, so four of them push well past the upper limit and the
  // zoom has to stop at it.
  for (int i = 0; i < 4; ++i) {
    driver->pinch(middle, 20, 200);
    settle();
  }
  EXPECT_EQ(crop().zoomScale(), oZCropView::kMaximumZoom);
  EXPECT_EQ(scroll().zoomScale(), oZCropViewController::kMaximumZoom);
  // At zoom 10 the whole rectangle shows a tenth of each side of the 4000 by 3000 photo.
  EXPECT_EQ(crop().getCropSizeAsString(), "400x300");
}

TEST_F(CropDialogTest, ZoomedInTwiceTheWholeRectangleIsHalfThePhotoFromTheScrollPosition) {
  scroll().setZoomScale(2);
  const double w = scroll().bounds().width(), h = scroll().bounds().height();
  scroll().setContentOffset({w / 2, h / 4});
  accept();
  ASSERT_EQ(delegate->crops.size(), 1u);
  // The rectangle covers the whole work area, (0, 0, 1, 1). At zoom 2 its sides become 1/2, x is
  // (w/2)/(2w) = 0.25 and y is (h/4)/(2h) = 0.125.
  EXPECT_EQ(delegate->crops[0].rect, (Rect{0.25, 0.125, 0.5, 0.5}));
  EXPECT_EQ(delegate->crops[0].fixedSize, std::nullopt);
}

TEST_F(CropDialogTest, ADoubleTapFreesTheRatioAndResetsTheRectangleAndZoom) {
  chooseEntry(kLandscape);
  driver->pinch(inWindow({187, 143}), 60, 150);
  settle();
  // Without a real zoom here the reset checked below would pass even if the double tap did
  // nothing.
  ASSERT_GT(scroll().zoomScale(), 1.5);
  driver->tap(inWindow({187, 143}), 2);
  settle();
  EXPECT_EQ(crop().aspectRatio(), 0);
  EXPECT_EQ(crop().cropRect(), crop().workArea());
  EXPECT_EQ(crop().zoomScale(), 1);
  EXPECT_EQ(scroll().zoomScale(), 1);
  // The first entry of the strip is the free one, so the strip's selection has to follow the ratio
  // back to 0.
  EXPECT_EQ(dialog->cropRatioView()->selectedAspect(), dialog->cropRatioView()->ratios()[0]);
  EXPECT_EQ(dialog->getFixedSize(), std::nullopt);
  // The last chosen format still names the size.
  EXPECT_EQ(crop().getCropSizeAsString(), "1080x566");
}

TEST_F(CropDialogTest, LeavingTheStackReportsACancelEvenAfterAnAccept) {
  accept();
  EXPECT_EQ(delegate->cancels, 0);
  // A cancel therefore means that the dialog left the stack, not that nothing was accepted. A
  // delegate must not take it as undoing an earlier crop.
  navigation->popViewControllerAnimated(true);
  settle();
  EXPECT_EQ(delegate->crops.size(), 1u);
  EXPECT_EQ(delegate->cancels, 1);
}

// Return sends the accept button in the bar, as a tap on it does.
TEST_F(CropDialogTest, ReturnAcceptsAsTheBarsAcceptButtonDoes) {
  EXPECT_TRUE(driver->pressKey(plat::ui::Key::Return));
  settle();
  ASSERT_EQ(delegate->crops.size(), 1u);
  accept();
  ASSERT_EQ(delegate->crops.size(), 2u);
  EXPECT_EQ(delegate->crops[0].rect, delegate->crops[1].rect);
  EXPECT_EQ(delegate->cancels, 0);
}

TEST_F(CropDialogTest, TheMouseDragsTheRectangleDoubleClicksAndPinchesWithTheModifier) {
  // The synthesizer reads the driver's clock, so the mouse touches and the frames advanced below
  // share one time line.
  plat::ui::TouchSynthesizer touches([this] { return driver->now(); });
  plat::ui::DesktopInput desktop(touches, [this] { return &driver->window(); });
  const Rect start = crop().cropRect();
  const Point edge = inWindow({start.maxX(), start.midY()});
  desktop.mouseDown(edge, plat::ui::MouseButton::Left, plat::ui::KeyModifierNone);
  desktop.mouseMove({edge.x - 50, edge.y});
  desktop.mouseUp({edge.x - 50, edge.y}, plat::ui::MouseButton::Left);
  // One point of mouse travel is one point of the rectangle's edge, with no threshold taken off.
  EXPECT_EQ(crop().cropRect().width(), start.width() - 50);

  // Dragging the pointer away from where the drag began spreads the two fingers.
  const Point pointer = inWindow({250, 120});
  desktop.mouseDown(pointer, plat::ui::MouseButton::Left, plat::ui::KeyModifierControl);
  for (int step = 1; step <= 8; ++step) {
    desktop.mouseMove({pointer.x + 10.0 * step, pointer.y - 6.0 * step});
    driver->advance(HeadlessDriver::kFrame);
  }
  desktop.mouseUp({pointer.x + 80, pointer.y - 48}, plat::ui::MouseButton::Left);
  settle();
  EXPECT_GT(scroll().zoomScale(), 1.2);

  const Point inside = inWindow({150, 120});
  // The last argument is the click count: a single press marked 2 stands for the double click.
  desktop.mouseDown(inside, plat::ui::MouseButton::Left, plat::ui::KeyModifierNone, 2);
  desktop.mouseUp(inside, plat::ui::MouseButton::Left);
  settle();
  // The double click also undoes the 50 points taken off the right edge at the start.
  EXPECT_EQ(crop().cropRect(), start);
  EXPECT_EQ(scroll().zoomScale(), 1);
}

TEST_F(CropDialogTest, ABottomMarginRaisesTheStripAndShrinksThePhoto) {
  auto raised = plat::ui::ViewController::make<oZCropViewController>();
  raised->setImageToCrop(preview);
  raised->setBottomMargin(40);
  navigation->pushViewControllerAnimated(raised, false);
  settle();
  // The container grows by the margin, 100 + 40, and so starts at 623 - 140 = 483. The strip
  // itself keeps its 100 points at the top of it.
  EXPECT_EQ(raised->cropRatioContainer()->frame(), (Rect{0, 483, 375, 140}));
  EXPECT_EQ(raised->cropRatioView()->frame(), (Rect{0, 0, 375, 100}));
  // 355 by 266.25 still fits the 463 points left; it centres higher.
  EXPECT_EQ(raised->scrollView()->frame(), (Rect{10, 10 + (463 - 266.25) / 2, 355, 266.25}));
}

TEST_F(CropDialogTest, ANewPhotoOrViewSizeRefitsAndKeepsTheRectangleAndRatio) {
  chooseEntry(kWideLandscape);
  // Kept relative to the work area, because the new photo's shape changes the rectangle's size in
  // points.
  const Rect relative = crop().getCropRect();

  dialog->updateImage(makePhoto(300, 400));
  settle(HeadlessDriver::kFrame);
  EXPECT_EQ(scroll().frame().width(), 355);
  // A portrait photo 355 points wide is 473.33 high, which still fits the 503 points available, so
  // the width sets the scale.
  EXPECT_DOUBLE_EQ(scroll().frame().height(), 355.0 * 400 / 300);
  EXPECT_EQ(dialog->cropRatioView()->cropImageSize().width, 300);
  EXPECT_NEAR(crop().getCropRect().width(), relative.width(), 0.01);
  EXPECT_NEAR(crop().getCropRect().height(), relative.height(), 0.01);
  EXPECT_EQ(crop().aspectRatio(), KPAspectInfo(16, 9).ratio());

  // An empty image keeps the fit.
  const Rect fitted = scroll().frame();
  dialog->updateImage({});
  EXPECT_EQ(scroll().frame(), fitted);

  // A new view size rebuilds the photo's views at zoom 1; the rectangle and its ratio stay.
  scroll().setZoomScale(2);
  const auto oldScroll = dialog->scrollView();
  navigation->view()->setFrame({0, 0, 375, 604});
  settle(HeadlessDriver::kFrame);
  EXPECT_NE(dialog->scrollView(), oldScroll);
  EXPECT_EQ(scroll().zoomScale(), 1);
  // The 44-point bar leaves 560 of the 604 points, and the strip and margins take 120. At 440
  // points the height now limits the portrait photo, no longer the width.
  EXPECT_EQ(scroll().frame().height(), 560 - 120);
  EXPECT_EQ(crop().aspectRatio(), KPAspectInfo(16, 9).ratio());
  EXPECT_NEAR(crop().getCropRect().width(), relative.width(), 0.01);

  // A new image that only resets the label's size keeps the fit too.
  const Rect refitted = scroll().frame();
  dialog->updateImageAndSize(makePhoto(40, 30));
  // The new image is landscape while the frame stays portrait: this call changes the picture and
  // the label's size without fitting again.
  EXPECT_EQ(scroll().frame(), refitted);
  EXPECT_EQ(crop().cropImageSize(), (plat::Size{40, 30}));
  EXPECT_EQ(dialog->imageView()->image().pixelWidth(), 40);
}
