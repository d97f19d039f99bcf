/*
 * Ties each of four registry names to the filter, view and settings classes that make up one
 * mask-edge effect.
 */
#include "effects/light/KPMaskEdgeTools.h"

#include "effects/light/KPEdgeContourFilter.h"
#include "effects/light/KPEdgeContourSettings.h"
#include "effects/light/KPEdgeContourView.h"
#include "effects/light/KPElectricSparkFilter.h"
#include "effects/light/KPElectricSparkSettings.h"
#include "effects/light/KPElectricSparkView.h"
#include "effects/light/KPInnerGlowFilter.h"
#include "effects/light/KPInnerGlowSettings.h"
#include "effects/light/KPInnerGlowView.h"
#include "effects/light/KPOutlineFilter.h"
#include "effects/light/KPOutlineSettings.h"
#include "effects/light/KPOutlineView.h"
#include "features/oZFeatureClassRegistration.h"

using featureclasses::registerTriple;

// The classes in each triple go in the order filter, view, settings. The string is what the
// feature records refer to, so renaming a class must not change it on its own, and a new effect
// here needs its own line with all three headers included above.
void KPMaskEdgeTools::install() {
  registerTriple<KPEdgeContourFilter, KPEdgeContourView, KPEdgeContourSettings>("KPEdgeContour");
  registerTriple<KPInnerGlowFilter, KPInnerGlowView, KPInnerGlowSettings>("KPInnerGlow");
  registerTriple<KPOutlineFilter, KPOutlineView, KPOutlineSettings>("KPOutline");
  registerTriple<KPElectricSparkFilter, KPElectricSparkView, KPElectricSparkSettings>("KPElectricSpark");
}
