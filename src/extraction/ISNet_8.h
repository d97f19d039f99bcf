#pragma once

// The ISNet_8 model: input "x_1", 1x3x1024x1024 in RGB order, each byte
// scaled to 0..1 and centred on 0.5; output "activation_out",
// 1x1x1024x1024, a grey foreground map in 0..1.

#include <filesystem>
#include <memory>

#include "platform/ml/ModelDescription.h"

namespace plat::ml {
class SegmentationModel;
}

class ISNet_8 {
 public:
  static const plat::ml::ModelDescription& description();
  // Nothing (with a log line) when the file cannot be used.
  static std::shared_ptr<ISNet_8> initWithContentsOfURLConfiguration(const std::filesystem::path& url);

  explicit ISNet_8(std::shared_ptr<plat::ml::SegmentationModel> model) : model_(std::move(model)) {}
  const std::shared_ptr<plat::ml::SegmentationModel>& model() const { return model_; }

 private:
  std::shared_ptr<plat::ml::SegmentationModel> model_;
};
