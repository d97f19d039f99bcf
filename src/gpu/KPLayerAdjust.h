#pragma once

// What the compositor and the document need of a layer's adjustment (the
// adjustment-layer subsystem implements it): its kind, the shader function
// that applies it, its ten uniform values, and filling its parameters into
// the layer's images. The subsystem installs the maker that finds a
// layer's adjustment; until then no layer has one.
//
// The function named by getAdjustFunctionName() has the GLSL signature
//   vec4 name(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex)
// and reads its values from uniforms.adjustParams[startIndex ...].

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class KPLayer;
class KPMetalImage;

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

  // A change of parameters is bracketed by these two.
  virtual void enterEditMode() {}
  virtual void leaveEditMode() {}
  // Takes the parameters of a stored "adjustmentParams" dictionary.
  virtual void readParams(const plat::Value& /*params*/) {}
  static constexpr int kRewritesImage = 1;
  static constexpr int kLookupImage = 2;
  // kRewritesImage or kLookupImage.
  virtual int implementation() const { return kLookupImage; }
  // Writes the lookup data into the image (kLookupImage) or rewrites the
  // layer image (kRewritesImage), waiting for the GPU.
  virtual void fillParamsInto(const std::shared_ptr<KPMetalImage>& image) = 0;

  // The layer's adjustment, or null.
  static std::shared_ptr<KPLayerAdjust> adjustmentForLayer(const KPLayer& layer);
  // Null removes the maker.
  static void setMaker(Maker maker);
};
