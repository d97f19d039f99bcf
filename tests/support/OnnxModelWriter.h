#pragma once

// Tiny ONNX models for the tests of the learned masks, written with a small
// protobuf encoder so that no real weights and no converter are needed: one
// 1x1 convolution from the three colour planes to C output planes, with an
// optional activation. Red and blue pixels are told apart by one weight pair,
// which is all the end-to-end tests need.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct OnnxConv1x1 {
  enum class Activation { None, Sigmoid, Relu };

  std::string inputName = "x_1";
  std::string outputName = "activation_out";
  // The square input side; the input is 1x3xSxS and the output 1xCxSxS.
  int inputSize = 1024;
  // One row of weights (for the red, green and blue planes) per output plane.
  std::vector<std::array<float, 3>> weights = {{8, 0, -8}};
  std::vector<float> bias = {0};
  Activation activation = Activation::Sigmoid;
};

std::vector<uint8_t> makeConv1x1Model(const OnnxConv1x1& spec);
void writeConv1x1Model(const std::filesystem::path& path, const OnnxConv1x1& spec);

}  // namespace testsupport
