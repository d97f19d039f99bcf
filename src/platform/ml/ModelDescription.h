#pragma once

// What a learned model file must look like to be used: its file name, the
// names of its one input and one output, the square input side, the output
// shapes accepted for that input, and how pixels become input values.

#include <array>
#include <string>
#include <vector>

namespace plat::ml {

// value = (byte - mean) * scale, per channel, planes in RGB order (BGR when
// swapRedBlue is set).
struct InputScaling {
  double scale = 1.0 / 255.0;
  std::array<double, 3> mean = {0, 0, 0};
  bool swapRedBlue = false;
};

struct ModelDescription {
  // The file is "<name>.onnx".
  std::string name;
  std::string inputName;
  std::string outputName;
  // The input is 1 x 3 x inputSize x inputSize.
  int inputSize = 0;
  // Shapes the output may have; an extent of -1 accepts any positive one.
  std::vector<std::vector<int>> outputShapes;
  InputScaling scaling;

  std::string fileName() const { return name + ".onnx"; }
  bool acceptsOutputShape(const std::vector<int>& shape) const;
};

}  // namespace plat::ml
