/*
 * Keeps a dense array as raw bytes and reads and writes its elements as double, whatever their
 * stored type. The constructor derives strides, count and a zeroed buffer from the shape, and the
 * accessors rely on these agreeing. They take a flat index and report one at or beyond count_
 * without touching the bytes.
 */
#include "platform/ml/MultiArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/Invariant.h"

namespace plat::ml {

namespace {

size_t elementSize(ElementType type) {
  switch (type) {
    case ElementType::Int32:
      return 4;
    case ElementType::Float32:
      return 4;
    case ElementType::Double:
      return 8;
  }
  return 8;
}

}  // namespace

MultiArray::MultiArray(std::vector<int> shape, ElementType type) : shape_(std::move(shape)), type_(type) {
  // A negative extent becomes 0 and empties the array; cast to size_t it would turn into a huge
  // count.
  for (int& extent : shape_) extent = std::max(extent, 0);
  strides_.assign(shape_.size(), 1);
  count_ = shape_.empty() ? 0 : 1;
  // Row-major, from the last extent back: shape {2, 3, 4} gives strides {12, 4, 1} and 24
  // elements.
  for (size_t i = shape_.size(); i-- > 0;) {
    strides_[i] = count_;
    count_ *= size_t(shape_[i]);
  }
  bytes_.assign(count_ * elementSize(type_), 0);
}

double MultiArray::valueAt(size_t index) const {
  if (index >= count_) {
    reportInvariant("MultiArray::valueAt", "index {} outside {} elements", index, count_);
    return 0;
  }
  const uint8_t* at = bytes_.data() + index * elementSize(type_);
  switch (type_) {
    case ElementType::Int32: {
      int32_t value;
      // memcpy because reading the byte buffer through an int32_t pointer would break the aliasing
      // rules.
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    case ElementType::Float32: {
      float value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    case ElementType::Double: {
      double value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
  }
  return 0;
}

void MultiArray::setValueAt(size_t index, double value) {
  if (index >= count_) {
    reportInvariant("MultiArray::setValueAt", "index {} outside {} elements", index, count_);
    return;
  }
  uint8_t* at = bytes_.data() + index * elementSize(type_);
  switch (type_) {
    case ElementType::Int32: {
      // Truncated towards zero; out of range saturates and NaN is 0.
      const auto stored = std::isnan(value) ? 0 : int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
      std::memcpy(at, &stored, sizeof stored);
      break;
    }
    case ElementType::Float32: {
      // Rounds to the nearest float, so 0.1 does not read back as the same double.
      const auto stored = float(value);
      std::memcpy(at, &stored, sizeof stored);
      break;
    }
    case ElementType::Double:
      std::memcpy(at, &value, sizeof value);
      break;
  }
}

}  // namespace plat::ml
