/*
 * Ties each blur effect's filter, canvas view and settings panel together under one name in the
 * feature class registry. The class holds no state; install does all the work in a single pass and
 * has to run before an effect is looked up by its name.
 */
#include "effects/blur/KPBlurTools.h"

#include "effects/blur/KPFocusFilter.h"
#include "effects/blur/KPFocusSettings.h"
#include "effects/blur/KPFocusView.h"
#include "effects/blur/KPLensBlurFilter.h"
#include "effects/blur/KPLensBlurSettings.h"
#include "effects/blur/KPLensBlurView.h"
#include "effects/blur/KPMotionLinearFilter.h"
#include "effects/blur/KPMotionLinearSettings.h"
#include "effects/blur/KPMotionLinearView.h"
#include "effects/blur/KPMotionRadialFilter.h"
#include "effects/blur/KPMotionRadialSettings.h"
#include "effects/blur/KPMotionRadialView.h"
#include "effects/blur/KPVignetteFilter.h"
#include "effects/blur/KPVignetteSettings.h"
#include "effects/blur/KPVignetteView.h"
#include "features/oZFeatureClassRegistration.h"

void KPBlurTools::install() {
  // The template arguments go in the order filter, view, panel, and the string is the name the
  // three are registered under. A further effect needs its three headers above and a call here.
  featureclasses::registerTriple<KPFocusFilter, KPFocusView, KPFocusSettings>("KPFocus");
  featureclasses::registerTriple<KPLensBlurFilter, KPLensBlurView, KPLensBlurSettings>("KPLensBlur");
  featureclasses::registerTriple<KPMotionLinearFilter, KPMotionLinearView, KPMotionLinearSettings>(
      "KPMotionLinear");
  featureclasses::registerTriple<KPMotionRadialFilter, KPMotionRadialView, KPMotionRadialSettings>(
      "KPMotionRadial");
  featureclasses::registerTriple<KPVignetteFilter, KPVignetteView, KPVignetteSettings>("KPVignette");
}
