#pragma once

// What the inner and outer glows share: the alpha of an RGBA8 CPU image as a
// one-channel matrix, its binarisation and its dilation or erosion by an
// amount x amount square (amount 0 is the empty kernel, which OpenCV reads
// as 3 x 3; amount 1 changes nothing), and the round trip of a GPU image
// through the CPU.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cv {
class Mat;
}
class oZImage;
class KPMetalImage;

class KPAlphaMorphology {
 public:
  enum class Operation { Dilate, Erode };

  // One row per image row, holding the image's alpha bytes.
  static cv::Mat createOutlineInput(const oZImage& image);
  // Sets every alpha to 255 where it is above 128, else 0, and answers that
  // alpha after the operation, one byte per pixel. A negative amount is a
  // programming error: reported, and the binarised alpha answered unchanged.
  static std::vector<uint8_t> binariseAndApply(oZImage& image, int amount, Operation operation);
  // Reads `source` back, lets `change` work on the pixels and uploads them
  // into `target` (the same size; it may be `source`).
  static void applyThroughCpu(const std::shared_ptr<KPMetalImage>& source,
                              const std::shared_ptr<KPMetalImage>& target, const char* operation,
                              const std::function<void(oZImage&)>& change);
};
