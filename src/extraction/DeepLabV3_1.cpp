/*
 * Describes the segmentation model's input and outputs to the platform loader and creates the
 * wrapper around a loaded model.
 */
#include "extraction/DeepLabV3_1.h"

#include "platform/ml/SegmentationModel.h"

const plat::ml::ModelDescription& DeepLabV3_1::description() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const plat::ml::ModelDescription model{
      .name = "DeepLabV3_1",
      .inputName = "image",
      .outputName = "semanticPredictions",
      .inputSize = kSide,
      .outputShapes = {{kSide, kSide}, {1, kSide, kSide}, {1, -1, kSide, kSide}},
      .scaling = {.scale = 1.0 / 127.5, .mean = {127.5, 127.5, 127.5}, .swapRedBlue = false},
  };
  return model;
}

std::shared_ptr<DeepLabV3_1> DeepLabV3_1::initWithContentsOfURL(const std::filesystem::path& url) {
  auto model = plat::ml::SegmentationModel::loadFromFile(description(), url);
  // A failed load gives null, so callers must check the result.
  return model ? std::make_shared<DeepLabV3_1>(std::move(model)) : nullptr;
}
