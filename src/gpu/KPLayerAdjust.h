#pragma once

// What the compositor needs of a layer's adjustment (the adjustment-layer
// subsystem implements it): its kind, the shader function that applies it,
// and its ten uniform values. The subsystem installs the maker that finds a
// layer's adjustment; until then no layer has one.
//
// The function named by getAdjustFunctionName() has the GLSL signature
//   vec4 name(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex)
// and reads its values from uniforms.adjustParams[startIndex ...].

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class KPLayer;

class KPLayerAdjust {
 public:
  using Maker = std::function<std::shared_ptr<KPLayerAdjust>(const KPLayer&)>;
  static constexpr int kParamCount = 10;

  virtual ~KPLayerAdjust() = default;

  // 1..17; 0 means none.
  virtual uint64_t type() const = 0;
  virtual std::string getAdjustFunctionName() const = 0;
  virtual std::string getAdjustFunctionDefinition() const = 0;
  virtual bool ignoreAlpha() const { return false; }
  virtual bool standalone() const { return true; }
  // Writes kParamCount values from params[startIndex].
  virtual void fillParamsIntoStartIndex(float* params, int startIndex) const = 0;

  // The layer's adjustment, or null.
  static std::shared_ptr<KPLayerAdjust> adjustmentForLayer(const KPLayer& layer);
  // Null removes the maker.
  static void setMaker(Maker maker);
};
