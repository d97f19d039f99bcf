/*
 * Describes one segmentation network's input and output for the model loader, and wraps a model
 * loaded from a file.
 */
#include "extraction/ISNet_8.h"

#include "platform/ml/SegmentationModel.h"

const plat::ml::ModelDescription& ISNet_8::description() {
  static const plat::ml::ModelDescription model{
      .name = "ISNet_8",
      .inputName = "x_1",
      .outputName = "activation_out",
      .inputSize = 1024,
      .outputShapes = {{1, 1, 1024, 1024}},
      .scaling = {.scale = 1.0 / 255.0, .mean = {127.5, 127.5, 127.5}, .swapRedBlue = false},
  };
  return model;
}

std::shared_ptr<ISNet_8> ISNet_8::initWithContentsOfURLConfiguration(const std::filesystem::path& url) {
  auto model = plat::ml::SegmentationModel::loadFromFile(description(), url);
  // A failed load gives null, so an object made here holds a model.
  return model ? std::make_shared<ISNet_8>(std::move(model)) : nullptr;
}
