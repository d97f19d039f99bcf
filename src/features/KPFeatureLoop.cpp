/*
 * Gates the start of a feature and pumps parameter dictionaries from the tool view into the
 * filter. No state is kept here: the time of the last render belongs to the caller, which passes
 * the same variable on each tick.
 */
#include "features/KPFeatureLoop.h"

#include "classic/layers/KPAlphaScan.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "features/KPToolView.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureClassRegistry.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPFilterProjector.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

bool KPFeatureLoop::classesRegistered(const oZEditFeature& feature) {
  if (oZFeatureClassRegistry::isComplete(feature)) return true;
  plat::logWarning("Feature \"{}\" not started: its classes are not all registered", feature.name());
  return false;
}

bool KPFeatureLoop::layerHasMask(const std::shared_ptr<KPLayer>& layer) {
  return KPAlphaScan::anyAlphaBelow(layer ? layer->image() : nullptr, kMaskScanMaxDim, kMaskAlphaLimit);
}

bool KPFeatureLoop::mustRenderParam(const plat::Value& params) {
  const plat::Value* value = params.isDictionary() ? params.find("mustRender") : nullptr;
  return value && value->asBool();
}

bool KPFeatureLoop::handOverParams(KPToolView& toolView, KPFilterProjector& filter, double& lastRenderTime) {
  auto params = toolView.popParams();
  if (!params) return true;
  bool mustRender = false;
  for (;;) {
    filter.updateParams(*params);
    filter.runMetalTaskNoDisplay();
    mustRender = mustRender || mustRenderParam(*params);
    // takesParamsWhole is asked before the next pop, so a dictionary the filter does not take
    // whole ends the loop with the rest still queued.
    if (!filter.takesParamsWhole(*params) || !(params = toolView.popParams())) break;
  }
  const double now = plat::RunLoop::main().clock()->now();
  // At 25 frames per second the gap must reach 1000 / 25 = 40 ms, so 30 ms after the last render
  // this returns false. lastRenderTime stays as it was, or steady ticks would put the render off
  // again and again.
  if (!mustRender && (now - lastRenderTime) * 1000.0 < 1000.0 / filter.getFilterFPS()) return false;
  lastRenderTime = now;
  oZAppData::getAppData()->featureSettings()->setFinalChange(false);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  return true;
}
