#pragma once

// A dense n-dimensional array of numbers, row-major, as learned models and
// saliency maps hand them over: the shape, the element type and the values.
// Elements are addressed by a linear index or through strides (in elements).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::ml {

enum class ElementType { Int32, Float32, Double };

class MultiArray {
 public:
  MultiArray() = default;
  // Zero-filled. A negative extent counts as 0.
  MultiArray(std::vector<int> shape, ElementType type);

  const std::vector<int>& shape() const { return shape_; }
  const std::vector<size_t>& strides() const { return strides_; }
  ElementType elementType() const { return type_; }
  size_t count() const { return count_; }

  // Read and written in the element type; writes are converted to it (to
  // int32 by truncation, saturating, NaN as 0).
  double valueAt(size_t index) const;
  void setValueAt(size_t index, double value);

  float* floatData() {
    return type_ == ElementType::Float32 ? reinterpret_cast<float*>(bytes_.data()) : nullptr;
  }
  const float* floatData() const {
    return type_ == ElementType::Float32 ? reinterpret_cast<const float*>(bytes_.data()) : nullptr;
  }

 private:
  std::vector<int> shape_;
  std::vector<size_t> strides_;
  ElementType type_ = ElementType::Float32;
  size_t count_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace plat::ml
