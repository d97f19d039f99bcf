// The lasso through the mask view: strokes smoothed in order and joined, the
// tool's own undo and redo, accept inside and outside, with and without
// feather, against the rasteriser's alpha of the same outline.

#include <gtest/gtest.h>

#include "core/oZImage.h"
#include "masks/KPMaskLasso.h"
#include "masks/OutlineToolFixture.h"
#include "masks/oZLassoAlgo.h"

namespace {

using namespace masktest;

TEST(LassoSmoothing, SamplesRunFromTheFirstPointToTheLast) {
  // The two end points come first and the two points to pass through come last, so the samples run
  // from (0, 0) to (30, 0) although neither is next to the other on the path.
  const auto samples =
      KPMaskLasso::runBezierFromToThroughPoint1AndPoint2({0, 0}, {30, 0}, {10, 10}, {20, 10});
  ASSERT_GE(samples.size(), 10u);
  EXPECT_EQ(samples.front(), (plat::Point{0, 0}));
  // The last sample may stop short of the end, by up to one and a half mean steps: with 10 samples
  // that is 30 / 10 × 1.5 = 4.5.
  EXPECT_NEAR(samples.back().x, 30, 30.0 / samples.size() * 1.5);
  for (size_t i = 1; i < samples.size(); ++i) EXPECT_GT(samples[i].x, samples[i - 1].x) << "sample " << i;
  // The weight belongs to the first point, not the second: 0.25 × 1 + 0.75 × 3 = 2.5 and 0.25 × 1
  // + 0.75 × 5 = 4.
  EXPECT_EQ(KPMaskLasso::LerpBT({1, 1}, {3, 5}, 0.25f), (plat::Point{2.5, 4}));
}

class LassoToolTest : public OutlineToolFixture {
 protected:
  void SetUp() override {
    OutlineToolFixture::SetUp();
    // The layer starts opaque everywhere, so a 0 in its alpha after an accept shows which side of
    // the outline was cut away.
    useLayer(makeAlpha(kWidth, kHeight, [](int, int) { return 255; }));
    lasso_ = std::make_shared<KPMaskLasso>();
    useTool(lasso_);
  }
  // Three strokes round the rectangle (100, 80) - (300, 220).
  void drawRectangleInThreeStrokes() {
    // Each stroke starts where the one before ended. The last stops at (100, 90), ten short of the
    // start, so the final edge is left to the closing of the loop.
    drag(along({{100, 80}, {300, 80}, {300, 150}}, 10));
    drag(along({{300, 150}, {300, 220}, {100, 220}}, 10));
    drag(along({{100, 220}, {100, 90}}, 10));
  }
  // The alpha the rasteriser gives the tool's kept outline.
  std::vector<uint8_t> referenceAlpha(bool inside, int feather) const {
    // Works from the strokes the tool still keeps, so it has to be called before the accept, which
    // empties them.
    const auto source = lasso_->sourceImage();
    oZLassoAlgo algo(source->size());
    bool first = true;
    for (const auto& stroke : lasso_->keptBezierStrokes())
      for (const plat::Point p : stroke.points()) {
        // Only the very first point starts the tracking. The later strokes go on with nextPoint,
        // which joins all strokes into one loop instead of starting a new one for each.
        if (first) {
          algo.startTracking(p);
          first = false;
        } else {
          algo.nextPoint(p);
        }
      }
    algo.close();
    oZImage image(source->width(), source->height());
    algo.writeIntoAlphaOfImage(image, inside, feather);
    std::vector<uint8_t> alpha;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) alpha.push_back(image.getAlphaY(x, y));
    return alpha;
  }
  // Read row by row in the same order as referenceAlpha, so the two vectors can be compared
  // directly.
  std::vector<uint8_t> sourceAlpha() const {
    const auto source = lasso_->sourceImage();
    std::vector<uint8_t> alpha;
    for (int y = 0; y < source->height(); ++y)
      for (int x = 0; x < source->width(); ++x) alpha.push_back(source->getAlphaY(x, y));
    return alpha;
  }
  uint8_t layerAlpha(int x, int y) { return pixelAt(layer_->image(), x, y)[3]; }

  std::shared_ptr<KPMaskLasso> lasso_;
};

TEST_F(LassoToolTest, TouchesBeforeTheSetUpAreIgnoredAndGivenBack) {
  // No tick has run yet, so the tool has no source image when this touch begins and ends.
  send('b', {50, 50});
  send('e', {50, 50});
  tick();
  ASSERT_TRUE(lasso_->initialized());
  EXPECT_EQ(lasso_->sourceImage()->width(), 2048) << "a small layer is worked on at 2048";
  EXPECT_EQ(lasso_->numberOfTouches(), 0);
  drag(along({{100, 80}, {300, 80}}, 10));
  EXPECT_EQ(lasso_->keptRawStrokes().size(), 1u) << "moves after the set-up count";
}

TEST_F(LassoToolTest, ThreeStrokesWithUndoAndRedoAcceptedInsideAndOutside) {
  tick();
  drawRectangleInThreeStrokes();
  ASSERT_EQ(lasso_->keptBezierStrokes().size(), 3u);
  // A copy, because the undo below takes the stroke out of the tool; the redo must bring back the
  // very same points.
  const auto third = lasso_->keptBezierStrokes()[2].points();
  EXPECT_TRUE(lasso_->undoUserAction());
  EXPECT_EQ(lasso_->keptBezierStrokes().size(), 2u);
  screenshot("lasso_two_strokes");
  EXPECT_TRUE(lasso_->redoUserAction());
  ASSERT_EQ(lasso_->keptBezierStrokes().size(), 3u);
  EXPECT_EQ(lasso_->keptBezierStrokes()[2].points(), third);
  // Each stroke starts at the third-last raw point of the one before.
  const auto& raw = lasso_->keptRawStrokes();
  EXPECT_EQ(raw[1].pontAt(0), raw[0].pontAt(raw[0].count() - 3));
  EXPECT_TRUE(lasso_->readyToApply());
  screenshot("lasso_three_strokes");

  struct Case {
    bool inside;
    int feather;
  };
  for (const Case c : {Case{true, 0}, Case{false, 0}, Case{true, 12}}) {
    // The first case accepts the strokes already drawn and redone above. Each accept empties the
    // tool, so the later cases draw the rectangle again.
    if (lasso_->keptBezierStrokes().empty()) drawRectangleInThreeStrokes();
    appData_->maskSettings()->setLassoSelectInside(c.inside);
    appData_->maskSettings()->setLassoFeatherRadius(c.feather);
    // Taken before the button is pressed, while the outline is still there to rasterise.
    const auto reference = referenceAlpha(c.inside, c.feather);
    lasso_->buttonPressed(1);
    EXPECT_EQ(sourceAlpha(), reference) << "inside " << c.inside << " feather " << c.feather;
    EXPECT_TRUE(lasso_->keptBezierStrokes().empty());
    EXPECT_EQ(history_->numberOfUndo(), 1) << "one mask step";
    // (200, 150) is the middle of the rectangle and (20, 20) lies outside it. Selecting inside
    // makes the middle transparent; selecting outside makes the surroundings transparent.
    EXPECT_EQ(layerAlpha(200, 150), c.inside ? 0 : 255);
    EXPECT_EQ(layerAlpha(20, 20), c.inside ? 255 : 0);
    if (c.feather) {
      // Column 101 is one pixel from the left edge at 100, well within the feather radius of 12,
      // so its alpha must lie strictly between the two sides.
      EXPECT_GT(layerAlpha(101, 150), 0);
      EXPECT_LT(layerAlpha(101, 150), 255) << "a soft edge";
    }
    screenshot(std::string("lasso_accepted_") + (c.inside ? "inside" : "outside") +
               (c.feather ? "_feathered" : ""));
    // The undo also makes the layer opaque again, which the next case and its count of one step
    // rely on.
    ASSERT_TRUE(tool_->undo());
    EXPECT_EQ(layerAlpha(200, 150), 255) << "the accept is undone as one step";
  }
}

TEST_F(LassoToolTest, ShortStrokesAndSecondFingers) {
  tick();
  drag(along({{100, 80}, {130, 80}}, 10));  // 4 events: dropped
  EXPECT_TRUE(lasso_->keptRawStrokes().empty());
  EXPECT_FALSE(lasso_->undoUserAction()) << "nothing kept";

  send('b', {100, 80});
  for (int i = 1; i <= 12; ++i) {
    // Twice the move interval passes before each move, so no move comes too soon after the one
    // before.
    plat::RunLoop::main().advance(2 * KPMaskView::kMoveInterval);
    send('m', {100.0 + 10 * i, 80});
  }
  lasso_->touchesBeganAndTouches({0.9, 0.9}, 2);  // a second finger ends a long stroke
  EXPECT_EQ(lasso_->keptRawStrokes().size(), 1u);
  send('e', {220, 80});
  lasso_->touchesEndedAndTouches({0.9, 0.9}, 2);
  // Both fingers have lifted by now, and the count must be back at 0 although the stroke ended
  // before the first of them did.
  EXPECT_EQ(lasso_->numberOfTouches(), 0);

  appData_->maskSettings()->setLassoEnableAutoComplete(true);
  // Goes on from the stroke kept above, which ran along y = 80, so the two make up three sides of
  // a square.
  drag(along({{220, 80}, {220, 200}, {100, 200}}, 10));
  EXPECT_TRUE(lasso_->keptRawStrokes().empty()) << "auto-complete applied at once";
  // The strokes before this one left no step in the history, so the single step is the automatic
  // accept.
  EXPECT_EQ(history_->numberOfUndo(), 1);
}

}  // namespace
