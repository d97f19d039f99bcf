#pragma once

// The DeepLabV3_1 model: input "image", 1x3x513x513 in RGB order, each byte
// scaled to -1..1; output "semanticPredictions", a 513x513 label map (also
// as 1x513x513 or 1x1x513x513) or 1xCx513x513 per-class scores.

#include <filesystem>
#include <memory>

#include "platform/ml/ModelDescription.h"

namespace plat::ml {
class SegmentationModel;
}

class DeepLabV3_1 {
 public:
  static constexpr int kSide = 513;

  static const plat::ml::ModelDescription& description();
  // Nothing (with a log line) when the file cannot be used.
  static std::shared_ptr<DeepLabV3_1> initWithContentsOfURL(const std::filesystem::path& url);

  explicit DeepLabV3_1(std::shared_ptr<plat::ml::SegmentationModel> model) : model_(std::move(model)) {}
  const std::shared_ptr<plat::ml::SegmentationModel>& model() const { return model_; }

 private:
  std::shared_ptr<plat::ml::SegmentationModel> model_;
};
