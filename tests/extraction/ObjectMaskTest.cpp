// The object mask end to end on a layer with tiny generated models: both
// model paths cut the red object out of the blue ground as one undoable mask
// step; without model files it answers NO and changes nothing. Its trimap,
// box and pixel-count rules on their own.

#include <gtest/gtest.h>

#include "core/oZImage.h"
#include "extraction/AutoMaskFixture.h"
#include "extraction/KPObjectMask.h"
#include "extraction/KPSailiencyMask.h"
#include "gpu/KPMetalImage.h"

namespace {

using namespace automasktest;

class ObjectMaskTest : public AutoMaskFixture {};

TEST_F(ObjectMaskTest, ISNetModelMasksTheObject) {
  loadISNet();
  settings_->setPeopleMaskUseDIS(true);
  KPObjectMask mask;
  for (bool disableCrop : {false, true}) {
    settings_->setPeopleMaskDisableCrop(disableCrop);
    const int head = history_->undoHead();
    ASSERT_TRUE(mask.maskCurrentLayer()) << "crop off: " << disableCrop;
    expectObjectAlpha(disableCrop ? "whole layer" : "box and crop");
    expectOneUndoableStep(head, disableCrop ? "whole layer" : "box and crop");
  }
}

// A label map, the same map with negative labels on the ground, and
// per-class scores all find the object; matting on and off.
TEST_F(ObjectMaskTest, DeepLabModelMasksTheObject) {
  settings_->setPeopleMaskUseDIS(false);
  struct Case {
    const char* what;
    testsupport::OnnxConv1x1 model;
    bool matting;
  };
  KPObjectMask mask;
  for (const Case& c :
       {Case{"labels", deepLabLabelModel(), true}, Case{"negative labels", deepLabLabelModel(false), true},
        Case{"class scores", deepLabScoresModel(), true}, Case{"no matting", deepLabLabelModel(), false}}) {
    writeModel("DeepLabV3_1", c.model);
    settings_->setPeopleMaskDisableMatting(!c.matting);
    const int head = history_->undoHead();
    ASSERT_TRUE(mask.maskCurrentLayer()) << c.what;
    // The model is read again on every run.
    EXPECT_EQ(mask.mlModel()->modelPeople(), nullptr) << c.what;
    expectObjectAlpha(c.what);
    expectOneUndoableStep(head, c.what);
  }
}

TEST_F(ObjectMaskTest, WithoutModelFilesAnswersNoAndTheSaliencyMaskStillWorks) {
  const auto before = layerAlpha();
  for (bool useDIS : {true, false}) {
    settings_->setPeopleMaskUseDIS(useDIS);
    const std::string file = useDIS ? "ISNet_8.onnx" : "DeepLabV3_1.onnx";
    CapturedLog log;
    EXPECT_FALSE(KPObjectMask().maskCurrentLayer()) << file;
    const auto lines = log.linesWith(file);
    ASSERT_EQ(lines.size(), 1u) << file;
    EXPECT_NE(lines[0].find(modelsFolder().string()), std::string::npos) << lines[0];
    EXPECT_EQ(layerAlpha(), before) << file;
    EXPECT_EQ(history_->undoHead(), 0) << file;
  }
  // The saliency map needs no file; with a window that keeps its object it
  // masks the layer (the default window finds nothing in this small map).
  settings_->setPeopleMaskMinScore(0.15f);
  settings_->setPeopleMaskMaxScore(0.3f);
  ASSERT_TRUE(KPSailiencyMask().maskCurrentLayer());
  EXPECT_NE(layerAlpha(), before);
  EXPECT_EQ(history_->undoHead(), 1);
}

// Scores exactly on the lower threshold are unknown, exactly on the upper
// one foreground.
TEST_F(ObjectMaskTest, TrimapThresholdsIncludeTheirBounds) {
  settings_->setPeopleMaskMinScore(0.4f);
  settings_->setPeopleMaskMaxScore(0.8f);
  const int low = KPAutoMask::byteThreshold(settings_->peopleMaskMinScore());
  const int high = KPAutoMask::byteThreshold(settings_->peopleMaskMaxScore());
  EXPECT_EQ(low, 102);
  EXPECT_EQ(high, 204);
  const std::vector<std::pair<int, uint8_t>> cases = {{0, 0},     {101, 0},   {102, 128}, {150, 128},
                                                      {203, 128}, {204, 255}, {255, 255}};
  oZImage scores(int(cases.size()), 1), target(int(cases.size()), 1);
  for (size_t i = 0; i < cases.size(); ++i) scores.getPixelY(int(i), 0)[0] = uint8_t(cases[i].first);
  EXPECT_EQ(KPAutoMask::applyScoreTrimap(target, scores, low, high), 5);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(target.getPixelY(int(i), 0)[3], cases[i].second) << "score " << cases[i].first;
  // Equal thresholds: two levels only.
  EXPECT_EQ(KPAutoMask::applyScoreTrimap(target, scores, high, high), 2);
  EXPECT_EQ(target.getPixelY(3, 0)[3], 0);
  oZImage other(2, 2);
  EXPECT_EQ(KPAutoMask::applyScoreTrimap(other, scores, low, high), -1);
}

// Fewer than 1000 object or unknown pixels is nothing found; 1000 is enough.
TEST_F(ObjectMaskTest, NeedsAThousandTrimapPixels) {
  settings_->setPeopleMaskDisableMatting(true);
  const auto crop = masktest::makeImage(50, 40, [](int, int) { return masktest::Rgba{9, 9, 9, 255}; });
  for (int objectPixels : {999, 1000}) {
    const auto scores = masktest::makeImage(50, 40, [&](int x, int y) {
      const uint8_t s = y * 50 + x < objectPixels ? 255 : 0;
      return masktest::Rgba{s, s, s, 255};
    });
    const int head = history_->undoHead();
    EXPECT_EQ(KPObjectMask().runMaskingOnAndImageCropRect(scores, crop, {0, 0, 1, 1}), objectPixels == 1000);
    EXPECT_EQ(history_->undoHead(), head + (objectPixels == 1000 ? 1 : 0));
  }
}

// The box is the scoring pixels widened by 80 and clipped to the image;
// no scoring pixel is no box at all.
TEST(ObjectMaskBoxTest, WidensByTheMarginInsideTheImage) {
  constexpr int kBoxW = 400, kBoxH = 300;
  struct Case {
    const char* what;
    int left, top, right, bottom;  // scoring pixels, inclusive
    plat::Rect box;
  };
  for (const Case& c :
       {Case{"centre", 150, 100, 200, 180, {70.0 / kBoxW, 20.0 / kBoxH, 210.0 / kBoxW, 240.0 / kBoxH}},
        Case{"top left corner", 0, 0, 30, 20, {0, 0, 110.0 / kBoxW, 100.0 / kBoxH}},
        Case{"bottom right edge",
             350,
             250,
             399,
             299,
             {270.0 / kBoxW, 170.0 / kBoxH, 130.0 / kBoxW, 130.0 / kBoxH}}}) {
    oZImage mask(kBoxW, kBoxH);
    mask.fillWithColor({{0, 0, 0, 255}});
    for (int y = c.top; y <= c.bottom; ++y)
      for (int x = c.left; x <= c.right; ++x) mask.getPixelY(x, y)[0] = KPObjectMask::kObjectScore;
    mask.getPixelY(0, kBoxH / 2)[0] = KPObjectMask::kObjectScore - 1;
    const plat::Rect box = KPObjectMask::boxOfScores(mask);
    EXPECT_NEAR(box.origin.x, c.box.origin.x, 1e-9) << c.what;
    EXPECT_NEAR(box.origin.y, c.box.origin.y, 1e-9) << c.what;
    EXPECT_NEAR(box.size.width, c.box.size.width, 1e-9) << c.what;
    EXPECT_NEAR(box.size.height, c.box.size.height, 1e-9) << c.what;
  }
  for (int side : {100, 400}) {
    oZImage empty(side, side);
    empty.fillWithColor({{5, 0, 0, 255}});
    EXPECT_LT(KPObjectMask::boxOfScores(empty).size.width, 0) << side;
  }
}

}  // namespace
