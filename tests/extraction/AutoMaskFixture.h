#pragma once

// Automatic masks on a current layer in an open mask session: a blue layer
// with a red object off the centre, tiny generated models in the data
// folder's "models" folder, and the model provider emptied around each test.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/oZAppData.h"
#include "extraction/KPMLSegmentation.h"
#include "extraction/KPModelProvider.h"
#include "masks/KPMaskSettings.h"
#include "masks/MaskSessionFixture.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ml/SegmentationModel.h"
#include "support/OnnxModelWriter.h"
#include "support/Placement.h"

namespace automasktest {

constexpr int kLayerWidth = 256;
constexpr int kLayerHeight = 192;
constexpr uint8_t kStartAlpha = 200;
// The red object: left, top, width, height in layer pixels.
constexpr int kObjectX = 40, kObjectY = 30, kObjectW = 80, kObjectH = 60;

inline bool inObject(int x, int y, int grow = 0) {
  return x >= kObjectX - grow && x < kObjectX + kObjectW + grow && y >= kObjectY - grow &&
         y < kObjectY + kObjectH + grow;
}

// ISNet_8's stand-in: red scores 1, blue 0.
inline testsupport::OnnxConv1x1 isNetModel() {
  return {};
}

// DeepLabV3_1's stand-in: label 15 on red, 0 on blue (or -15 without the
// clamp, as a careless model file might answer).
inline testsupport::OnnxConv1x1 deepLabLabelModel(bool clampNegative = true) {
  testsupport::OnnxConv1x1 model;
  model.inputName = "image";
  model.outputName = "semanticPredictions";
  model.inputSize = 513;
  model.weights = {{7.5f, 0, -7.5f}};
  model.activation =
      clampNegative ? testsupport::OnnxConv1x1::Activation::Relu : testsupport::OnnxConv1x1::Activation::None;
  return model;
}

// Per-class scores: class 1 wins on red, class 0 on blue.
inline testsupport::OnnxConv1x1 deepLabScoresModel() {
  auto model = deepLabLabelModel();
  model.weights = {{-4, 0, 4}, {4, 0, -4}};
  model.bias = {0, 0};
  model.activation = testsupport::OnnxConv1x1::Activation::None;
  return model;
}

class CapturedLog {
 public:
  CapturedLog() {
    plat::setLogSink([this](plat::LogLevel, std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~CapturedLog() { plat::setLogSink({}); }
  std::vector<std::string> linesWith(const std::string& text) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const auto& line : lines_)
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class AutoMaskFixture : public MaskSessionFixture {
 protected:
  void SetUp() override {
    MaskSessionFixture::SetUp();
    KPModelProvider::resetForTesting();
    auto image = masktest::makeImage(kLayerWidth, kLayerHeight, [](int x, int y) {
      return inObject(x, y) ? masktest::Rgba{255, 0, 0, kStartAlpha} : masktest::Rgba{0, 0, 255, kStartAlpha};
    });
    layer_ = layerWith(image, testsupport::placed(1, 1, 0, 0));
    makeStack({layer_});
    history_ = oZAppData::getAppData()->maskHistory();
    history_->setStartMask(layer_->image()->createDuplicate());
    history_->setEditingMaskLayerID(layer_->layerID());
    settings_ = oZAppData::getAppData()->maskSettings();
    settings_->setPeopleMaskDisableCrop(false);
  }
  void TearDown() override {
    KPModelProvider::setLoaderForTesting({});
    KPModelProvider::resetForTesting();
    MaskSessionFixture::TearDown();
  }

  std::filesystem::path modelsFolder() const { return folder_ / "models"; }
  void writeModel(const std::string& name, const testsupport::OnnxConv1x1& model) const {
    testsupport::writeConv1x1Model(modelsFolder() / (name + ".onnx"), model);
  }
  // The editor's start-up load, on the virtual clock; waits until it is done.
  void loadISNet() const {
    writeModel("ISNet_8", isNetModel());
    KPModelProvider::loadDISModel();
    plat::RunLoop::main().advance(KPModelProvider::kLoadDelay);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!KPModelProvider::getDISModel() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(KPModelProvider::getDISModel(), nullptr);
  }

  std::vector<uint8_t> layerAlpha() const { return masktest::alphaOf(layer_->image()); }

  // The alpha is the object: high inside it and low outside, a few pixels
  // of scaling blur allowed at its edges.
  void expectObjectAlpha(const std::string& when) const {
    const auto alpha = layerAlpha();
    int wrongInside = 0, wrongOutside = 0;
    for (int y = 0; y < kLayerHeight; ++y) {
      for (int x = 0; x < kLayerWidth; ++x) {
        const uint8_t value = alpha[size_t(y) * kLayerWidth + x];
        if (inObject(x, y, -4) && value < 230) ++wrongInside;
        if (!inObject(x, y, 4) && value > 25) ++wrongOutside;
      }
    }
    EXPECT_EQ(wrongInside, 0) << when;
    EXPECT_EQ(wrongOutside, 0) << when;
  }

  // One replace step was recorded, and one undo brings the start back.
  void expectOneUndoableStep(int headBefore, const std::string& when) {
    EXPECT_EQ(history_->undoHead(), headBefore + 1) << when;
    oZMaskTool tool;
    ASSERT_TRUE(tool.undo()) << when;
    EXPECT_EQ(layerAlpha(), std::vector<uint8_t>(size_t(kLayerWidth) * kLayerHeight, kStartAlpha)) << when;
  }

  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<oZMaskHistory> history_;
  std::shared_ptr<KPMaskSettings> settings_;
};

}  // namespace automasktest
