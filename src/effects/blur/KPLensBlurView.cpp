/*
 * Supplies KPFocusView with lens blur's store keys and its reset callback.
 */
#include "effects/blur/KPLensBlurView.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

// The entries are positional, so two swapped strings would still compile and bind the wrong
// values.
KPFocusView::Keys KPLensBlurView::lensKeys() {
  return {"lensBlurCenterX",
          "lensBlurCenterY",
          "lensBlurAngle",
          "lensBlurOuterRadius",
          "lensBlurInnerRadius",
          "lensBlurIsForeground",
          "lensBlurShapeType",
          "lensBlurAspect",
          {"lensBlurGaussRadius", "lensBlurDilateRadius", "lensBlurShapeIndex"},
          [] { oZAppData::getAppData()->featureSettings()->resetLenseBlur(); }};
}
