#pragma once

// What every host of a running feature shares before the apply: whether a
// feature may start, and one tick of the parameter hand-off.
//
// One tick hands the tool view's oldest parameter dictionary to the filter
// (updateParams, then runMetalTaskNoDisplay), and the next ones too as long
// as the filter takes each whole (takesParamsWhole), and asks for one render,
// at most at the filter's frame rate, measured on the main run loop's clock,
// unless a dictionary handed over carries "mustRender". (Handing over one a
// tick would leave a brush's picture a tick behind for the rest of a stroke
// whenever two dictionaries came within one tick, such as a press and its
// first move, while moves keep coming at the tick's rate.) A tick whose
// render was held back answers false: its host skips the button updates that
// follow. Main thread.

#include <memory>

#include "platform/foundation/Value.h"

class KPFilterProjector;
class KPLayer;
class KPToolView;
class oZEditFeature;

class KPFeatureLoop {
 public:
  static constexpr int kMaskScanMaxDim = 1024;
  static constexpr int kMaskAlphaLimit = 254;

  // Every class the record names is registered; a log line otherwise.
  static bool classesRegistered(const oZEditFeature& feature);
  // One alpha below 254 on a copy at most 1024 pixels on its longer side; a
  // copy that cannot be made or read counts as no mask.
  static bool layerHasMask(const std::shared_ptr<KPLayer>& layer);

  static bool mustRenderParam(const plat::Value& params);
  // One tick; `lastRenderTime` is the host's, in seconds of the main clock.
  static bool handOverParams(KPToolView& toolView, KPFilterProjector& filter, double& lastRenderTime);
};
