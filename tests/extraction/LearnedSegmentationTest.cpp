// The label reduction of the DeepLabV3_1 path, the unused score-to-texture
// forms, and the model provider's one background load.

#include <gtest/gtest.h>

#include <future>

#include "core/KPAppInfo.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "extraction/AutoMaskFixture.h"
#include "extraction/DeepLabV3_1.h"
#include "extraction/ISNet_8.h"
#include "extraction/KPMLSegmentation.h"
#include "extraction/KPModelProvider.h"
#include "extraction/KPObjectMask.h"
#include "platform/ml/MultiArray.h"
#include "support/SourceTree.h"

namespace {

using namespace automasktest;
using plat::ml::ElementType;
using plat::ml::MultiArray;

// A 100 x 100 label map (threshold 100 elements) filled in runs of labels.
MultiArray labelRuns(const std::vector<std::pair<double, int>>& runs, ElementType type) {
  // Elements past the last run are expected to read as 0, the background label.
  MultiArray labels({100, 100}, type);
  size_t at = 0;
  // The index carries on from run to run in row order, so the counts together must not exceed
  // 10,000.
  for (auto [label, count] : runs)
    for (int i = 0; i < count; ++i) labels.setValueAt(at++, label);
  return labels;
}

TEST(LabelReductionTest, KeepsFrequentObjectLabelsOnly) {
  struct Case {
    const char* what;
    double label;
    // Number of elements carrying the label; 100 of the 10,000 is exactly 1%.
    int count;
    bool object;
  };
  // The rest of each map is background (0).
  const std::vector<Case> cases = {
      {"label 15 at 2%", 15, 200, true},
      {"label 9 at 30%", 9, 3000, false},
      {"label 5 below the threshold", 5, 99, false},
      {"label 7 at the threshold", 7, 100, true},
      {"negative label", -3, 2000, false},
      {"label 25 and above", 31, 2000, false},
      {"not a number", std::nan(""), 2000, false},
      {"fraction of label 15", 15.7, 300, true},
  };
  // The outcome must not depend on how the model stores its labels, so each case is repeated for
  // three element types.
  for (ElementType type : {ElementType::Int32, ElementType::Float32, ElementType::Double}) {
    for (const Case& c : cases) {
      KPMLSegmentation segmentation;
      const auto pixels = segmentation.labelMaskPixels(labelRuns({{c.label, c.count}}, type));
      ASSERT_NE(pixels, nullptr) << c.what;
      // Alpha 0 marks a kept object and 255 everything else. The run starts at element 0, so pixel
      // (0, 0) carries the label. Even the longest run, 3000 elements, ends in row 29, which
      // leaves (99, 99) as background.
      EXPECT_EQ(pixels->getPixelY(0, 0)[3], c.object ? 0 : 255) << c.what;
      EXPECT_EQ(pixels->getPixelY(99, 99)[3], 255) << c.what << ": background";
    }
  }
  KPMLSegmentation segmentation;
  // A map without objects still yields an image, opaque throughout, whereas the one-dimensional
  // map below yields null.
  const auto onlyBackground = segmentation.labelMaskPixels(labelRuns({}, ElementType::Int32));
  EXPECT_EQ(onlyBackground->getPixelY(50, 50)[3], 255);
  EXPECT_EQ(segmentation.labelMaskPixels(MultiArray({100}, ElementType::Int32)), nullptr);
}

TEST(LabelReductionTest, ReadsLabelMapsAndClassScores) {
  MultiArray map({1, 1, 513, 513}, ElementType::Float32);
  // Row 2, column 1. The two leading dimensions of 1 must be dropped without moving any element.
  map.setValueAt(513 * 2 + 1, 15);
  const auto labels = KPMLSegmentation::labelMapFromOutput(map);
  ASSERT_TRUE(labels);
  EXPECT_EQ(labels->shape(), (std::vector<int>{513, 513}));
  EXPECT_EQ(labels->valueAt(513 * 2 + 1), 15);

  MultiArray scores({1, 3, 513, 513}, ElementType::Float32);
  // Scores are stored one whole class plane after another, so the same pixel in the next class
  // lies 263,169 elements further on.
  const size_t plane = 513 * 513;
  scores.setValueAt(plane * 2 + 7, 5);  // class 2 wins at element 7
  scores.setValueAt(plane + 8, 1);      // class 1 wins at element 8
  const auto argmax = KPMLSegmentation::labelMapFromOutput(scores);
  ASSERT_TRUE(argmax);
  EXPECT_EQ(argmax->valueAt(7), 2);
  EXPECT_EQ(argmax->valueAt(8), 1);
  // All three classes score 0 here, and the tie goes to the lowest class.
  EXPECT_EQ(argmax->valueAt(9), 0);

  // Refused in turn: a wrong width, a leading dimension of 2 in a three-dimensional shape, a
  // single dimension, and five dimensions.
  for (const std::vector<int>& shape :
       std::vector<std::vector<int>>{{513, 512}, {2, 513, 513}, {513}, {1, 1, 1, 513, 513}})
    EXPECT_FALSE(KPMLSegmentation::labelMapFromOutput(MultiArray(shape, ElementType::Float32)))
        << shape.size();
}

TEST(ScoreTextureTest, UnusedFormsTurnScoresIntoAlpha) {
  struct Case {
    double score;
    uint8_t alpha;        // 255 - min(255 x score, 255), clamped at 0
    uint8_t thresholded;  // 255 when min(255 x score, 255) <= 102
  };
  // Score 0.2 scales to 51, so alpha is 204. Score 0.4 scales to 102, equal to the cut, and still
  // gives 255, so the comparison includes the limit. Scores -0.5 and 7 leave the range and are
  // held at alpha 255 and 0.
  const std::vector<Case> cases = {{-0.5, 255, 255}, {0, 255, 255}, {0.2, 204, 255}, {0.4, 153, 255},
                                   {0.5, 128, 0},    {1, 0, 0},     {7, 0, 0}};
  for (ElementType type : {ElementType::Float32, ElementType::Double}) {
    // In this form the first dimension is the image width, unlike the {planes, height, width}
    // order used further down.
    MultiArray scores({int(cases.size()), 1}, type);
    for (size_t i = 0; i < cases.size(); ++i) scores.setValueAt(i, cases[i].score);
    const auto plain = KPObjectMask::scorePixels(scores);
    const auto cut = KPObjectMask::scorePixelsThreshold(scores, 102);
    ASSERT_TRUE(plain && cut);
    EXPECT_EQ(plain->width(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(plain->getPixelY(int(i), 0)[3], cases[i].alpha) << "score " << cases[i].score;
      EXPECT_EQ(cut->getPixelY(int(i), 0)[3], cases[i].thresholded) << "score " << cases[i].score;
    }
  }
  MultiArray ints({2, 1}, ElementType::Int32);
  ints.setValueAt(1, 1);
  // Integer scores go through the same scaling: 1 becomes 255, which leaves alpha 0.
  EXPECT_EQ(KPObjectMask::scorePixels(ints)->getPixelY(1, 0)[3], 0);

  // The segmentation's form reads the second plane of {planes, height, width}.
  MultiArray planes({2, 2, 3}, ElementType::Double);
  planes.setValueAt(6 + 1 * 3 + 2, 0.25);  // plane 1, row 1, column 2
  planes.setValueAt(0 + 1 * 3 + 2, 1.0);   // plane 0 is not read
  const auto second = KPMLSegmentation::secondPlanePixels(planes);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width(), 3);
  // 255 - 0.25 x 255 = 191.25, expected as 191. Reading plane 0 by mistake would give 0 here.
  EXPECT_EQ(second->getPixelY(2, 1)[3], 191);
  EXPECT_EQ(second->getPixelY(0, 0)[3], 255);
  // With a single plane there is no second one to read, so the answer is null.
  EXPECT_EQ(KPMLSegmentation::secondPlanePixels(MultiArray({1, 2, 3}, ElementType::Double)), nullptr);
}

class ModelProviderTest : public AutoMaskFixture {};

// A request made while the model loads waits for it; one made before the
// load has begun gets nothing.
TEST_F(ModelProviderTest, RequestWaitsWhileTheModelLoads) {
  // Clearing the record first means that the version found at the end can only come from this
  // load.
  KPAppInfo::info().setLastVersionDISModelLoaded(std::nullopt);
  writeModel("ISNet_8", isNetModel());
  std::promise<void> entered, release;
  // A shared future can be copied into the loader's closure; a plain one could not.
  auto released = release.get_future().share();
  // The loader reports that it has started and then blocks, which holds the load open for as long
  // as the test needs. The promise can be set only once, so a second call would throw.
  KPModelProvider::setLoaderForTesting([&entered, released](const std::filesystem::path& path) {
    entered.set_value();
    released.wait();
    return ISNet_8::initWithContentsOfURLConfiguration(path);
  });
  KPModelProvider::loadDISModel();
  EXPECT_EQ(KPModelProvider::getDISModel(), nullptr);
  // Half the delay must not start the load; the second half completes it.
  plat::RunLoop::main().advance(KPModelProvider::kLoadDelay / 2);
  EXPECT_EQ(KPModelProvider::getDISModel(), nullptr);
  plat::RunLoop::main().advance(KPModelProvider::kLoadDelay / 2);
  // The loader is blocked by now, so it has to run on another thread, or the advance above would
  // never have returned. Waiting for this signal ensures that the request below arrives during the
  // load and not before it.
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

  // Made on its own thread because the call is expected to block until the loader is released.
  auto request = std::async(std::launch::async, [] { return KPModelProvider::getDISModel(); });
  EXPECT_EQ(request.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  release.set_value();
  EXPECT_NE(request.get(), nullptr);

  // Recorded by the loading work right after it lets the request go.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The deadline turns a record that never arrives into a failed expectation instead of a hang.
  while (KPAppInfo::info().lastVersionDISModelLoaded() != oZCommon::getAppVersionBuildString() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(KPAppInfo::info().lastVersionDISModelLoaded(), oZCommon::getAppVersionBuildString());
}

TEST_F(ModelProviderTest, NothingIsScheduledWithoutTheFileAndAFailedLoadKeepsNothing) {
  KPModelProvider::loadDISModel();
  // No model file has been written yet, so advancing the clock has no load to start.
  plat::RunLoop::main().advance(1);
  EXPECT_EQ(KPModelProvider::getDISModel(), nullptr);

  auto unusable = isNetModel();
  // The changed output name makes the file one that the loader is expected to reject.
  unusable.outputName = "mask";
  writeModel("ISNet_8", unusable);
  std::promise<void> finished;
  KPModelProvider::setLoaderForTesting([&finished](const std::filesystem::path& path) {
    auto model = ISNet_8::initWithContentsOfURLConfiguration(path);
    // Signalled after the attempt, so the null answer below cannot come merely from a load that
    // had not begun.
    finished.set_value();
    return model;
  });
  KPModelProvider::loadDISModel();
  plat::RunLoop::main().advance(KPModelProvider::kLoadDelay);
  ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(KPModelProvider::getDISModel(), nullptr);
  settings_->setPeopleMaskUseDIS(true);
  // With this model selected but not loaded, masking reports failure.
  EXPECT_FALSE(KPObjectMask().maskCurrentLayer());
}

// Runs only where real model files were put in the source tree's
// resources/models; checks that they load and segment an image.
TEST(RealModelTest, RealWeightsLoadAndSegmentWhenPresent) {
  const std::filesystem::path folder = testsupport::sourcePath("resources/models");
  bool ran = false;
  for (const auto* description : {&ISNet_8::description(), &DeepLabV3_1::description()}) {
    const auto path = folder / description->fileName();
    // Each model is optional by itself; one file is enough for the test to count as run.
    if (!std::filesystem::is_regular_file(path)) continue;
    ran = true;
    const auto model = plat::ml::SegmentationModel::loadFromFile(*description, path);
    ASSERT_NE(model, nullptr) << path;
    std::vector<uint8_t> rgba(64 * 48 * 4, 128);
    // Only the success of the prediction is checked, since a uniform grey image has no meaningful
    // mask to compare.
    EXPECT_TRUE(model->predict(rgba, 64, 48)) << path;
  }
  if (!ran) GTEST_SKIP() << "no model files in " << folder;
}

}  // namespace
