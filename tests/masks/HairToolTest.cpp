// The hair tool through the mask view: a painted band over the border of a
// masked layer is re-solved and only the band changes; the alpha outside the
// band's box keeps the layer's full resolution. Refusals for unmasked
// layers and for bands that leave no background.

#include <gtest/gtest.h>

#include <vector>

#include "core/oZImage.h"
#include "masks/OutlineToolFixture.h"
#include "masks/oZMaskHair.h"

namespace {

using namespace masktest;

TEST(HairBlend, WeightedAverageRoundedDown) {
  EXPECT_EQ(oZMaskHair::blend(200, 100, 255), 200);
  EXPECT_EQ(oZMaskHair::blend(200, 100, 0), 100);
  EXPECT_EQ(oZMaskHair::blend(255, 0, 128), 128);
  EXPECT_EQ(oZMaskHair::blend(10, 250, 100), (10 * 100 + 155 * 250) / 255);
}

class HairToolTest : public OutlineToolFixture {
 protected:
  // The tool on a layer of the image; set up by its first tick unless
  // `ready` is false.
  void startWith(std::shared_ptr<KPMetalImage> image, bool ready = true) {
    useLayer(std::move(image));
    hair_ = std::make_shared<oZMaskHair>();
    useTool(hair_);
    if (ready) tick();
  }
  // A vertical stroke over the border at x = 200 (view points).
  void paintBorder() { drag(along({{200, 40}, {200, 260}}, 8)); }

  std::shared_ptr<oZMaskHair> hair_;
};

TEST_F(HairToolTest, ShortTouchesLeaveNoStrokeAndUnmaskedLayersAreRefused) {
  startWith(makeAlpha(kWidth, kHeight, [](int, int) { return 255; }));
  drag(along({{100, 100}, {104, 100}}, 1));
  EXPECT_TRUE(hair_->strokes().empty()) << "five moves or fewer";
  EXPECT_FALSE(hair_->isButtonEnabled(0));
  paintBorder();
  ASSERT_EQ(hair_->strokes().size(), 1u);
  EXPECT_NEAR(hair_->strokes()[0].strokeSize, 20, 0.01) << "20 points at zoom 1 on a layer shown 1:1";
  hair_->buttonPressed(0);
  EXPECT_EQ(hair_->currentTask(), 0) << "no transparency: nothing starts";
  EXPECT_EQ(hair_->strokes().size(), 1u) << "the strokes stay";
  EXPECT_TRUE(hair_->undoUserAction());
  EXPECT_TRUE(hair_->strokes().empty());
  EXPECT_TRUE(hair_->redoUserAction());
  EXPECT_EQ(hair_->strokes().size(), 1u);
}

// A band painted before the first tick has set the tool up waits for it:
// that tick places it as the same band painted a moment later, and refining
// with it gives the same single step and the same pixels.
TEST_F(HairToolTest, ABandPaintedBeforeTheSetUpIsKept) {
  std::vector<oZLassoStroke> bands;
  std::vector<std::vector<uint8_t>> refined;
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "painted on a ready tool" : "painted before the set-up");
    // Subject left of x = 200 with colours that differ across the border.
    startWith(makeImage(kWidth, kHeight,
                        [](int x, int) {
                          return x < 200 ? Rgba{230, 180, 60, 255} : Rgba{30, 60, 120, 0};
                        }),
              ready);
    paintBorder();
    if (!ready) {
      EXPECT_TRUE(hair_->strokes().empty()) << "nothing is placed before the working size is known";
      tick();
    }
    ASSERT_EQ(hair_->strokes().size(), 1u);
    bands.push_back(hair_->strokes()[0]);
    const int steps = history_->numberOfUndo();
    hair_->buttonPressed(0);
    tick();
    EXPECT_EQ(history_->numberOfUndo(), steps + 1) << "one refine step";
    refined.push_back(alphaOf(layer_->image()));
  }
  EXPECT_EQ(bands[1].points(), bands[0].points());
  EXPECT_FLOAT_EQ(bands[1].strokeSize, bands[0].strokeSize);
  EXPECT_TRUE(refined[1] == refined[0]) << "the same refined pixels";
}

TEST_F(HairToolTest, NoBackgroundLeftEndsWithTheStrokesCleared) {
  startWith(makeAlpha(kWidth, kHeight, [](int x, int) { return x < 390 ? 255 : 130; }));
  paintBorder();
  hair_->buttonPressed(0);
  ASSERT_EQ(hair_->currentTask(), oZMaskHair::kTaskRefine);
  tick();
  EXPECT_TRUE(hair_->strokes().empty());
  EXPECT_EQ(history_->numberOfUndo(), 0);
}

TEST_F(HairToolTest, OnlyTheBandChangesAndTheRestKeepsFullResolution) {
  // 1600 × 1200: worked on at 1024 × 768. Left of x = 800 the subject
  // (alpha 255 with a fine one-pixel pattern of 254 near the top-left),
  // right of it background (0); the colours differ across the border.
  constexpr int kBig = 1600, kBigHeight = 1200;
  const auto fine = [](int x, int y) { return x < 100 && y < 100 && (x + y) % 2 ? 254 : 255; };
  startWith(makeImage(kBig, kBigHeight, [&](int x, int y) {
    return x < 800 ? Rgba{230, 180, 60, uint8_t(fine(x, y))} : Rgba{30, 60, 120, 0};
  }));
  ASSERT_EQ(hair_->maskTarget()->size(), (plat::Size{1024, 768}));
  const auto before = alphaOf(layer_->image());
  paintBorder();
  hair_->buttonPressed(0);
  tick();
  EXPECT_EQ(history_->numberOfUndo(), 1) << "one replace step";
  EXPECT_TRUE(hair_->strokes().empty());
  const plat::Rect box = hair_->boundRect();
  EXPECT_GT(box.origin.x, 0.4);
  EXPECT_LT(box.origin.x + box.size.width, 0.6) << "the band's box, 5 working pixels beyond the blur";
  const auto after = alphaOf(layer_->image());
  int changedOutside = 0;
  for (int y = 0; y < kBigHeight; ++y)
    for (int x = 0; x < kBig; ++x) {
      const double u = (x + 0.5) / kBig, v = (y + 0.5) / kBigHeight;
      const bool inBox = u >= box.origin.x && u <= box.origin.x + box.size.width && v >= box.origin.y &&
                         v <= box.origin.y + box.size.height;
      const size_t i = size_t(y) * kBig + size_t(x);
      if (!inBox) changedOutside += after[i] != before[i];
    }
  EXPECT_EQ(changedOutside, 0) << "the fine pattern and everything else outside the box stay";
  screenshot("hair_refined");
  EXPECT_TRUE(tool_->undo());
  EXPECT_EQ(alphaOf(layer_->image()), before);
}

}  // namespace
