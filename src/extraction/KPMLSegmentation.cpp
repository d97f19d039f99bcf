/*
 * Runs a segmentation model on an image and hands the resulting mask to a completion before
 * returning. segmentImageTypeCompletion() picks the path from the settings. The DeepLab path
 * reduces the output to one label per pixel, decides which labels count as objects, scales that
 * mask to the image and inverts its alpha into a grey score. The DIS path scales the image to the
 * model's square, turns the output into grey and scales it back. Both keep their model in
 * modelPeople_ until cleanup().
 */
#include "extraction/KPMLSegmentation.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "extraction/DeepLabV3_1.h"
#include "extraction/ISNet_8.h"
#include "extraction/ImageCopies.h"
#include "extraction/KPModelProvider.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "platform/foundation/Log.h"
#include "platform/ml/MultiArray.h"
#include "platform/ml/SegmentationModel.h"

namespace {

constexpr int kDeepLabSide = DeepLabV3_1::kSide;

// NaN is caught first because clamp would pass it on and its conversion to a byte is undefined.
// The cast drops the fraction, so 254.9 becomes 254; callers that want rounding do it before.
uint8_t byteOf(double value) {
  return std::isnan(value) ? 0 : uint8_t(std::clamp(value, 0.0, 255.0));
}

// Label maps come as {H, W}, {1, H, W} or {1, 1, H, W}; scores as
// {1, C, H, W} with C > 1.
plat::ml::MultiArray argmaxOverPlanes(const plat::ml::MultiArray& scores, int planes, int height, int width) {
  plat::ml::MultiArray labels({height, width}, plat::ml::ElementType::Int32);
  const size_t plane = size_t(height) * size_t(width);
  for (size_t i = 0; i < plane; ++i) {
    int best = 0;
    double bestScore = scores.valueAt(i);
    for (int c = 1; c < planes; ++c) {
      // The planes lie one after another, so the score of class c for pixel i is at c * plane + i.
      const double score = scores.valueAt(size_t(c) * plane + i);
      // The strict comparison keeps the lowest class number when scores are equal.
      if (score > bestScore) {
        best = c;
        bestScore = score;
      }
    }
    labels.setValueAt(i, best);
  }
  return labels;
}

}  // namespace

bool KPMLSegmentation::segmentImageTypeCompletion(const std::shared_ptr<KPMetalImage>& image, int type,
                                                  const Completion& completion) {
  // Without settings the DeepLab path is taken.
  const auto settings = oZAppData::getAppData()->maskSettings();
  if (settings && settings->peopleMaskUseDIS()) return DISSegmentImageTypeCompletion(image, type, completion);
  return DeepLabVsegmentImageTypeCompletion(image, type, completion);
}

bool KPMLSegmentation::DeepLabVsegmentImageTypeCompletion(const std::shared_ptr<KPMetalImage>& image,
                                                          int type, const Completion& completion) {
  // Only type 0 loads a model. Another type works with a model that is already held and otherwise
  // fails at the check below.
  if (type == 0 && !modelPeople_) {
    const auto url = plat::ml::SegmentationModel::locate(DeepLabV3_1::description());
    const auto wrapped = url ? DeepLabV3_1::initWithContentsOfURL(*url) : nullptr;
    if (wrapped) modelPeople_ = wrapped->model();
  }
  if (!modelPeople_) {
    plat::logError("cover search error: model not configure");
    return false;
  }
  // These pixels serve twice: first as the model's input, then as the buffer the score is written
  // into. The prediction therefore has to be finished before the loop below overwrites them.
  const auto input = image ? image->getPixelRepresentation() : nullptr;
  if (!input) return false;
  const auto output = modelPeople_->predict(rgbaBytesOf(*input), input->width(), input->height());
  if (!output) return false;
  const auto labels = labelMapFromOutput(*output);
  if (!labels) {
    plat::logError("DeepLabV3_1: the output is not a label map of {}x{}", kDeepLabSide, kDeepLabSide);
    return false;
  }
  const auto labelImage = getTextureFrom2DArray2(*labels);
  // The label image has the model's side of 513, so it is brought to the image's size before both
  // are read at the same x and y.
  const auto scaled = labelImage ? scaledCopyOfImage(labelImage, image->size()) : nullptr;
  const auto scaledPixels = scaled ? scaled->getPixelRepresentation() : nullptr;
  if (!scaledPixels) return false;
  // Object pixels become white: the red channel is the score.
  for (int y = 0; y < input->height(); ++y) {
    for (int x = 0; x < input->width(); ++x) {
      uint8_t* pixel = input->getPixelY(x, y);
      // The label image has alpha 0 on objects, so the subtraction gives them 255 and the
      // background 0. The input's own alpha is kept.
      const uint8_t score = uint8_t(255 - scaledPixels->getPixelY(x, y)[3]);
      pixel[0] = pixel[1] = pixel[2] = score;
    }
  }
  const auto mask = KPMetalImage::createWithImage(*input);
  if (!mask) return false;
  completion(mask);
  return true;
}

bool KPMLSegmentation::DISSegmentImageTypeCompletion(const std::shared_ptr<KPMetalImage>& image, int type,
                                                     const Completion& completion) {
  const auto& description = ISNet_8::description();
  if (type == 0 && !modelPeople_) {
    // The provider may have no model to give; modelPeople_ then stays empty and the run ends
    // below.
    if (const auto provided = KPModelProvider::getDISModel()) modelPeople_ = provided->model();
  }
  if (!modelPeople_) {
    // Names the file and both folders when it is missing.
    if (plat::ml::SegmentationModel::locate(description))
      plat::logError("The model {} was not loaded", description.name);
    return false;
  }
  // The image is stretched to a square whatever its proportions. Scaling the grey map back to the
  // image's size undoes the distortion.
  const auto square = image ? scaledCopyOfImage(image, {kISNetSide, kISNetSide}) : nullptr;
  const auto input = square ? square->getPixelRepresentation() : nullptr;
  if (!input) return false;
  const auto output = modelPeople_->predict(rgbaBytesOf(*input), input->width(), input->height());
  if (!output) return false;
  oZImage grey(kISNetSide, kISNetSide);
  const float* values = output->floatData();
  uint8_t* pixel = grey.pixelArray();
  for (size_t i = 0; i < size_t(kISNetSide) * kISNetSide; ++i, pixel += 4) {
    // Rounding comes before the cast, so 0.5 gives 127.5 and then 128. Values outside 0..1 end at
    // 0 or 255.
    pixel[0] = pixel[1] = pixel[2] = byteOf(std::round(double(values[i]) * 255.0));
    pixel[3] = 255;
  }
  const auto greyImage = KPMetalImage::createWithImage(grey);
  const auto mask = greyImage ? scaledCopyOfImage(greyImage, image->size()) : nullptr;
  if (!mask) return false;
  completion(mask);
  return true;
}

std::optional<plat::ml::MultiArray> KPMLSegmentation::labelMapFromOutput(const plat::ml::MultiArray& output) {
  const auto& shape = output.shape();
  const int dims = int(shape.size());
  // Only the last two extents must be 513. A shape of {1, 25, 513, 513} goes on to the argmax,
  // while {1, 1, 513, 513} already holds labels and is copied.
  if (dims < 2 || dims > 4 || shape[dims - 1] != kDeepLabSide || shape[dims - 2] != kDeepLabSide) return {};
  const int planes = dims == 4 ? shape[1] : 1;
  // Only a batch of one is accepted, since the linear reads below start at its first element.
  if ((dims >= 3 && shape[0] != 1) || planes < 1) return {};
  if (planes > 1) return argmaxOverPlanes(output, planes, kDeepLabSide, kDeepLabSide);
  plat::ml::MultiArray labels({kDeepLabSide, kDeepLabSide}, output.elementType());
  for (size_t i = 0; i < labels.count(); ++i) labels.setValueAt(i, output.valueAt(i));
  return labels;
}

std::shared_ptr<oZImage> KPMLSegmentation::labelMaskPixels(const plat::ml::MultiArray& labels) {
  if (labels.shape().size() != 2) {
    plat::logError("KPMLSegmentation: a label map needs two dimensions, not {}", labels.shape().size());
    return nullptr;
  }
  const int width = labels.shape()[0];
  const int height = labels.shape()[1];
  const size_t count = labels.count();
  if (count == 0) return nullptr;
  // A label is a class number 0..24; anything else (negative, too large,
  // not a number) is counted nowhere and is never an object.
  const auto labelAt = [&](size_t i) -> int {
    // The fraction is cut before the range check, so 15.7 counts as label 15.
    const double value = std::trunc(labels.valueAt(i));
    return std::isfinite(value) && value >= 0 && value < kLabelCount ? int(value) : -1;
  };
  // The array holds pixel counts first and is then overwritten with flags, so after this method
  // objectPixelCount() answers 0 or 1 for each label.
  mObjectPixelCount.fill(0);
  for (size_t i = 0; i < count; ++i) {
    if (const int label = labelAt(i); label >= 0) ++mObjectPixelCount[size_t(label)];
  }
  // About one hundredth of the pixels, rounded down twice: 513 * 513 = 263169 gives 26316 and then
  // 2631. Below 100 elements the threshold is 0 and sets the flag even of labels that do not
  // occur, which marks no pixel.
  const auto threshold = int32_t(std::floor(std::floor(0.1 * double(count)) * 0.1));
  for (int label = 0; label < kLabelCount; ++label) {
    int32_t& flag = mObjectPixelCount[size_t(label)];
    // Label 0 is never an object, however many pixels it has.
    flag = label != 0 && flag >= threshold ? 1 : 0;
  }
  // These four labels are excluded whatever their size. Clearing them after the loop keeps the
  // threshold from setting them again.
  for (int never : {9, 11, 16, 18}) mObjectPixelCount[size_t(never)] = 0;

  auto pixels = std::make_shared<oZImage>(width, height);
  uint8_t* pixel = pixels->pixelArray();
  // A second pass is needed because a label's flag is known only when all pixels have been
  // counted.
  for (size_t i = 0; i < count; ++i, pixel += 4) {
    const int label = labelAt(i);
    const bool object = label >= 0 && mObjectPixelCount[size_t(label)] != 0;
    pixel[0] = pixel[1] = pixel[2] = 0;
    pixel[3] = object ? 0 : 255;
  }
  return pixels;
}

std::shared_ptr<KPMetalImage> KPMLSegmentation::getTextureFrom2DArray2(const plat::ml::MultiArray& labels) {
  const auto pixels = labelMaskPixels(labels);
  return pixels ? KPMetalImage::createWithImage(*pixels) : nullptr;
}

std::shared_ptr<oZImage> KPMLSegmentation::secondPlanePixels(const plat::ml::MultiArray& planes) {
  const auto& shape = planes.shape();
  if (shape.size() != 3 || shape[0] < 2) {
    plat::logError("KPMLSegmentation: no second plane in an array of {} dimensions", shape.size());
    return nullptr;
  }
  const int height = shape[1];
  const int width = shape[2];
  const auto& strides = planes.strides();
  auto pixels = std::make_shared<oZImage>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Adding strides[0] skips the first plane; the other strides find the row and column even
      // when the array is not tightly packed.
      const double value = planes.valueAt(strides[0] + size_t(y) * strides[1] + size_t(x) * strides[2]);
      uint8_t* pixel = pixels->getPixelY(x, y);
      pixel[0] = pixel[1] = pixel[2] = 0;
      // A value of 0.25 gives 255 - 63.75 = 191.25 and is stored as 191; values above 1 give 0.
      pixel[3] = byteOf(255.0 - std::min(255.0 * value, 255.0));
    }
  }
  return pixels;
}

std::shared_ptr<KPMetalImage> KPMLSegmentation::getTextureFrom2DArray(const plat::ml::MultiArray& planes) {
  const auto pixels = secondPlanePixels(planes);
  return pixels ? KPMetalImage::createWithImage(*pixels) : nullptr;
}

void KPMLSegmentation::cleanup() {
  // Gives up only this object's share of the model. The next type 0 run fetches one again.
  modelPeople_.reset();
}
