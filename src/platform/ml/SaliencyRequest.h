#pragma once

// The saliency map of an image: how much each pixel stands out, from OpenCV's
// static fine-grained saliency, which needs no trained file.
//
// What it promises: a float32 map of shape {height, width} (the input's
// size) with values in 0..1, or nothing with a log line when the image is
// empty or the computation fails; OpenCV's exceptions never leave it.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/ml/MultiArray.h"

namespace plat::ml {

class SaliencyRequest {
 public:
  // `rgba`: width x height pixels, 4 bytes each, rows from the top; alpha
  // is ignored.
  static std::optional<MultiArray> computeSaliency(std::span<const uint8_t> rgba, int width, int height);
};

}  // namespace plat::ml
