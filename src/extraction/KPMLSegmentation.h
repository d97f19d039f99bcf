#pragma once

// Turns a GPU image into an object mask with one of the two learned models:
// "DeepLabV3_1", which labels every pixel with a class number, or "ISNet_8",
// which outputs a grey foreground map. The answer is an RGBA GPU image of
// the input's size whose red channel carries the object score 0..255.
//
// What it promises
// - segmentImageTypeCompletion() runs on the caller's thread and calls the
//   completion before it returns YES; NO means nothing was started or the
//   model gave no usable answer (logged), and the completion is not called.
// - The ISNet_8 path is taken when the mask settings' peopleMaskUseDIS is
//   set; its model comes from KPModelProvider (which may wait for the load).
//   The DeepLabV3_1 model is read from its file on the first type-0 run and
//   dropped by cleanup().
// - Images are top-down like the models' inputs: nothing is flipped.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class KPMetalImage;
class oZImage;

namespace plat::ml {
class MultiArray;
class SegmentationModel;
}  // namespace plat::ml

class KPMLSegmentation {
 public:
  using Completion = std::function<void(const std::shared_ptr<KPMetalImage>& mask)>;

  static constexpr int kLabelCount = 25;
  static constexpr int kISNetSide = 1024;

  bool segmentImageTypeCompletion(const std::shared_ptr<KPMetalImage>& image, int type,
                                  const Completion& completion);
  bool DeepLabVsegmentImageTypeCompletion(const std::shared_ptr<KPMetalImage>& image, int type,
                                          const Completion& completion);
  bool DISSegmentImageTypeCompletion(const std::shared_ptr<KPMetalImage>& image, int type,
                                     const Completion& completion);

  // The label map of a DeepLabV3_1 output (per-class scores taken by
  // argmax): shape {513, 513}; nothing for an output of another shape.
  static std::optional<plat::ml::MultiArray> labelMapFromOutput(const plat::ml::MultiArray& output);
  // Width = the array's first extent, height = its second; alpha 0 where the
  // element's label counts as object, 255 elsewhere; colour 0.
  std::shared_ptr<oZImage> labelMaskPixels(const plat::ml::MultiArray& labels);
  std::shared_ptr<KPMetalImage> getTextureFrom2DArray2(const plat::ml::MultiArray& labels);
  // Used by no caller: a {planes, height, width} array; alpha 255 - 255 x the
  // second plane's value, clamped to 0..255.
  static std::shared_ptr<oZImage> secondPlanePixels(const plat::ml::MultiArray& planes);
  static std::shared_ptr<KPMetalImage> getTextureFrom2DArray(const plat::ml::MultiArray& planes);

  void cleanup();
  const std::shared_ptr<plat::ml::SegmentationModel>& modelPeople() const { return modelPeople_; }
  const std::array<int32_t, kLabelCount>& objectPixelCount() const { return mObjectPixelCount; }

 private:
  std::array<int32_t, kLabelCount> mObjectPixelCount{};
  std::shared_ptr<plat::ml::SegmentationModel> modelPeople_;
};
