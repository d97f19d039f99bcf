#pragma once

// The kinds of value the parameter store keeps, and how one parameter of each
// kind is held.
//
// - Scalars (Float, Double, Int32, Int64, Bool) are plain loads and stores:
//   panels, tool views and the interactive render all run on the main thread.
// - Every other kind is read and replaced whole under the field's own lock,
//   so a reader on another thread never sees half a point or a list pointer
//   being swapped. The objects themselves are shared, not copied: a number
//   list or gradient obtained from a getter is the store's own until a setter
//   or reset replaces it, and changing it changes the store's value.
// - The levels block is the one value the store owns for its whole life:
//   20 floats allocated with the store, handed out writable in place (the
//   levels panel writes into it), overwritten by the setter and the reset,
//   never replaced.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Atomic.h"
#include "document/oZBlendInfo.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

class KPGradient;
class KPMetalImage;
class oZImage;

namespace oZFeatureSettingsKinds {

using Float = float;
using Double = double;
using Int32 = int32_t;
using Int64 = int64_t;
using Bool = bool;
using Point = plat::Point;
using Size = plat::Size;
// Red, green, blue and alpha between 0 and 1.
using Colour = plat::graphics::Color;
using String = std::string;
using GpuImage = std::shared_ptr<KPMetalImage>;
using CpuImage = std::shared_ptr<oZImage>;
// 32-bit floats, shared and mutable in place.
using NumberList = std::shared_ptr<std::vector<float>>;
using StringList = std::vector<std::string>;
using Gradient = std::shared_ptr<KPGradient>;
using Placement = oZBlendInfo;

// Input levels (black, middle, white) for value, red, green and blue in
// entries 0 to 11 (channel c at 3c), then output levels (low, high) in the
// same channel order in entries 12 to 19 (channel c at 12 + 2c).
struct Levels {
  static constexpr std::size_t kCount = 20;
  using Values = std::array<float, kCount>;
};

}  // namespace oZFeatureSettingsKinds

template <typename T>
class oZFeatureSettingsField {
 public:
  using Arg = T;
  T get() const { return value_.get(); }
  void set(T value) { value_.set(std::move(value)); }

 private:
  Atomic<T> value_;
};

template <typename T>
requires std::is_arithmetic_v<T>
class oZFeatureSettingsField<T> {
 public:
  using Arg = T;
  T get() const { return value_; }
  void set(T value) { value_ = value; }

 private:
  T value_{};
};

template <>
class oZFeatureSettingsField<oZFeatureSettingsKinds::Levels> {
 public:
  using Values = oZFeatureSettingsKinds::Levels::Values;
  using Arg = std::span<const float, oZFeatureSettingsKinds::Levels::kCount>;
  std::span<float, oZFeatureSettingsKinds::Levels::kCount> get() const { return *block_; }
  void set(Arg values) { std::copy(values.begin(), values.end(), block_->begin()); }

 private:
  const std::unique_ptr<Values> block_ = std::make_unique<Values>();
};
