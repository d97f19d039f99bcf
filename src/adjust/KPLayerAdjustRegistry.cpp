// The class operations of KPLayerAdjust: the registry of kinds. They live
// beside the kinds they make; the compositor sees only the base class.

#include <array>

#include "adjust/KPLayerAdjustBalance.h"
#include "adjust/KPLayerAdjustBrightness.h"
#include "adjust/KPLayerAdjustColor.h"
#include "adjust/KPLayerAdjustColorMap.h"
#include "adjust/KPLayerAdjustCurve.h"
#include "adjust/KPLayerAdjustEffect.h"
#include "adjust/KPLayerAdjustExposure.h"
#include "adjust/KPLayerAdjustGradientL.h"
#include "adjust/KPLayerAdjustGrain.h"
#include "adjust/KPLayerAdjustInvert.h"
#include "adjust/KPLayerAdjustLevels.h"
#include "adjust/KPLayerAdjustMixer.h"
#include "adjust/KPLayerAdjustPosterize.h"
#include "adjust/KPLayerAdjustSaturation.h"
#include "adjust/KPLayerAdjustSelective.h"
#include "adjust/KPLayerAdjustThreshold.h"
#include "adjust/KPLayerAdjustVignette.h"

namespace {

// Also the answer of iconForType for 0, for unknown types and for kinds that are not offered.
constexpr const char* kFallbackIcon = "editToolColorFill";

// A plain function pointer is enough for make, since a new object needs no arguments.
struct Kind {
  const char* name;
  const char* icon;
  std::shared_ptr<KPLayerAdjust> (*make)();
};

// Returns the base pointer so that every instantiation has the same signature and fits Kind::make.
template <typename T>
std::shared_ptr<KPLayerAdjust> make() {
  return std::make_shared<T>();
}

// Index type - 1.
const std::array<Kind, KPLayerAdjust::kLastType> kKinds{{
    {"Brightness", "layerAdjustBrightness", make<KPLayerAdjustBrightness>},
    {"Exposure", "editAdjustClarity", make<KPLayerAdjustExposure>},
    {"Saturation", "layerAdjustSaturation", make<KPLayerAdjustSaturation>},
    {"Curve", "filterSectionCurve", make<KPLayerAdjustCurve>},
    {"Level", "editAdjustHistogram", make<KPLayerAdjustLevels>},
    {"Balance", "editAdjustColorBalance", make<KPLayerAdjustBalance>},
    {"Mixer", "layerAdjustMixer", make<KPLayerAdjustMixer>},
    {"Effect", "filterSectionEffects", make<KPLayerAdjustEffect>},
    {"Posterize", "layerAdjustPosterize", make<KPLayerAdjustPosterize>},
    {"Threshold", "layerAdjustThreshold", make<KPLayerAdjustThreshold>},
    {"Invert", "maskSectionInvert", make<KPLayerAdjustInvert>},
    {"Color Map", "editToolColorMap", make<KPLayerAdjustColorMap>},
    {"Grain", "editEffectGrain", make<KPLayerAdjustGrain>},
    {"Vignette", "editToolVignette", make<KPLayerAdjustVignette>},
    {"Color", "editToolColorFill", make<KPLayerAdjustColor>},
    {"Gradient", "editToolLinearGradient", make<KPLayerAdjustGradientL>},
    {"Color Range", kFallbackIcon, make<KPLayerAdjustSelective>},
}};

// Kind 17 lies beyond this limit: it is not listed for choosing, yet it still has a name and can
// be created, so records that hold it load.
constexpr uint64_t kLastOffered = 16;

// Guards each kKinds[type - 1]; for an unsigned 0 the subtraction would wrap round to a huge
// index.
bool known(uint64_t type) {
  return type >= 1 && type <= KPLayerAdjust::kLastType;
}

}  // namespace

// Built once on the first call; the returned reference stays valid because the list is static.
const std::vector<uint64_t>& KPLayerAdjust::orderedAvailableAdjustments() {
  static const std::vector<uint64_t> offered = [] {
    std::vector<uint64_t> types;
    for (uint64_t type = 1; type <= kLastOffered; ++type) types.push_back(type);
    return types;
  }();
  return offered;
}

// Type 5 reads kKinds[4] and gives "Level"; a type above kLastType gives "Error".
std::string KPLayerAdjust::nameForType(uint64_t type) {
  if (type == 0) return "None";
  return known(type) ? kKinds[type - 1].name : "Error";
}

std::string KPLayerAdjust::iconForType(uint64_t type) {
  // Tests the offered range, not known(), so kind 17 gets the fallback without reaching its table
  // entry.
  return type >= 1 && type <= kLastOffered ? kKinds[type - 1].icon : kFallbackIcon;
}

// Makes a new object with reset parameters on each call, or null for an unknown type, so callers
// must check.
std::shared_ptr<KPLayerAdjust> KPLayerAdjust::createAdjustObjectForType(uint64_t type) {
  if (!known(type)) return nullptr;
  return kKinds[type - 1].make();
}

std::shared_ptr<KPLayerAdjust> KPLayerAdjust::createAdjustObjectFrom(const plat::Value& record) {
  // The key must be checked before record[kTypeKey] is read as an integer below.
  if (!hasTypeKey(record)) return nullptr;
  auto adjust = createAdjustObjectForType(uint64_t(record[kTypeKey].asInt()));
  if (adjust) adjust->readParams(record);
  return adjust;
}

bool KPLayerAdjust::hasTypeKey(const plat::Value& record) {
  const plat::Value* type = record.find(kTypeKey);
  // The pointer and integer tests come first because asInt depends on them. A negative type turns
  // into a huge unsigned number, so -1 is refused as unknown.
  return type && type->isInteger() && known(uint64_t(type->asInt())) && type->asInt() > 0;
}
