#pragma once

// An adjustment layer's kind object: what the compositor and the document
// need of it (its kind, the shader function that applies it, its ten uniform
// values, filling its parameters into the layer's images, its parameter
// record), and the registry of kinds. The kinds and the registry live in
// src/adjust; the subsystem installs the maker that finds a layer's live
// object at start-up, and until then no layer has one.
//
// The function named by getAdjustFunctionName() has the GLSL signature
//   vec4 name(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex)
// and reads its values from uniforms.adjustParams[startIndex ...]. Slots a
// kind does not write keep what they held.
//
// Kind objects are used on the main (render) thread; nothing here locks but
// the maker's installation.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

class KPLayer;
class KPMetalImage;

class KPLayerAdjust {
 public:
  using Maker = std::function<std::shared_ptr<KPLayerAdjust>(const KPLayer&)>;
  static constexpr int kParamCount = 10;
  static constexpr uint64_t kLastType = 17;
  static constexpr const char* kTypeKey = "objectType";

  // The three ways a kind prepares its layer's image.
  static constexpr int kRewritesImage = 1;
  static constexpr int kLookupImage = 2;
  static constexpr int kUniformsOnly = 3;

  virtual ~KPLayerAdjust() = default;

  // 1..17; 0 means none.
  virtual uint64_t type() const = 0;
  virtual int implementation() const { return kLookupImage; }
  // The hosts take the snippet's colour as the layer's colour outright.
  virtual bool ignoreAlpha() const { return false; }
  // The layer image is a picture of its own (shown on the single-layer screen).
  virtual bool standalone() const { return false; }
  // Handed to the canvas while the adjustment is edited.
  virtual bool allowSingleTouchPan() const { return true; }
  // The kind's function maps each of red, green and blue through a function
  // of that channel alone and keeps the alpha below: a pass whose colour
  // below comes in whole 8-bit levels may then fetch its answers from a
  // per-level table of the function's own results.
  virtual bool looksUpEachChannel() const { return false; }
  // The CPU lookup image of kLookupImage kinds.
  virtual plat::Size lookupImageSize() const { return {256, 2}; }

  virtual std::string getAdjustFunctionName() const = 0;
  virtual std::string getAdjustFunctionDefinition() const = 0;
  // Writes the kind's uniform values from params[startIndex].
  virtual void fillParamsIntoStartIndex(float* params, int startIndex) const = 0;

  // A change of parameters by a host is bracketed by these two.
  virtual void enterEditMode() {}
  virtual void leaveEditMode() {}
  virtual void resetParams() {}
  // Takes the parameters of a stored "adjustmentParams" dictionary; a missing
  // or unusable key takes the kind's value for a missing key.
  virtual void readParams(const plat::Value& /*params*/) {}
  // A new record with "objectType" and every key of the kind; null in the base.
  virtual plat::Value getParams() const { return {}; }
  // Refreshes a layer image for the current parameters (the lookup table for
  // kLookupImage, the picture for kRewritesImage, nothing for
  // kUniformsOnly), waiting for the GPU.
  virtual void fillParamsInto(const std::shared_ptr<KPMetalImage>& image) = 0;

  // --- the registry (src/adjust/KPLayerAdjustRegistry.cpp)
  // The kinds offered to choosers: 1..16, made once.
  static const std::vector<uint64_t>& orderedAvailableAdjustments();
  // "None" for 0, "Error" above 17.
  static std::string nameForType(uint64_t type);
  // "editToolColorFill" for every type without an icon of its own.
  static std::string iconForType(uint64_t type);
  // A reset object of the kind, or null (unknown kinds, kinds not built).
  static std::shared_ptr<KPLayerAdjust> createAdjustObjectForType(uint64_t type);
  // Null unless the record passes hasTypeKey.
  static std::shared_ptr<KPLayerAdjust> createAdjustObjectFrom(const plat::Value& record);
  // A dictionary whose "objectType" is an integer 1..17.
  static bool hasTypeKey(const plat::Value& record);

  // The layer's adjustment, or null.
  static std::shared_ptr<KPLayerAdjust> adjustmentForLayer(const KPLayer& layer);
  // Null removes the maker.
  static void setMaker(Maker maker);
};
