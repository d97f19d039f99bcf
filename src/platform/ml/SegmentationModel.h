#pragma once

// A learned model read from an ONNX file and run by OpenCV's dnn module.
//
// What it promises
// - Files are looked up by name in the resources' "models" folder, then in
//   the "models" folder of the data folder. A missing file gives one log
//   line naming it and both folders.
// - A file whose input or output name differs from the description, or whose
//   output for the described input has a shape the description does not
//   accept, is refused with a log line saying what differs.
// - predict() stretches the image to the square input (aspect not kept) and
//   answers the output as float32 values in the model's own shape. Two
//   predictions on one model never overlap (they queue); OpenCV's exceptions
//   never leave this class: a failure is an empty answer and a log line.
//
// What it leaves to callers
// - Reading the output (labels, scores) and scaling it back to the image.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/ml/ModelDescription.h"
#include "platform/ml/MultiArray.h"

namespace plat::ml {

class SegmentationModel {
 public:
  // The two folders searched, in order; the first is empty when the
  // program has no resources folder.
  static std::vector<std::filesystem::path> searchFolders();
  // The file, or nothing when neither folder holds it.
  static std::optional<std::filesystem::path> find(const ModelDescription& description);
  // find(), with the log line when the file is missing.
  static std::optional<std::filesystem::path> locate(const ModelDescription& description);
  // locate() then loadFromFile().
  static std::shared_ptr<SegmentationModel> load(const ModelDescription& description);
  static std::shared_ptr<SegmentationModel> loadFromFile(const ModelDescription& description,
                                                         const std::filesystem::path& path);

  ~SegmentationModel();
  SegmentationModel(const SegmentationModel&) = delete;
  SegmentationModel& operator=(const SegmentationModel&) = delete;

  // `rgba`: width x height pixels, 4 bytes each, rows from the top; alpha
  // is ignored.
  std::optional<MultiArray> predict(std::span<const uint8_t> rgba, int width, int height) const;
  const ModelDescription& description() const;

 private:
  struct Impl;
  explicit SegmentationModel(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::ml
