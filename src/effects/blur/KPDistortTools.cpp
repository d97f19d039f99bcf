/*
 * Ties name strings to the distortions' filter, view and panel classes, so that they can be looked
 * up by name. Where the three share a stem, one registerTriple call takes them in the order
 * filter, view, panel; the tilt and the ripple do not fit that pattern and are registered piece by
 * piece. The strings are lookup keys, so renaming a class must leave its string as it is.
 */
#include "effects/blur/KPDistortTools.h"

#include "effects/blur/KPBumpFilter.h"
#include "effects/blur/KPBumpSettings.h"
#include "effects/blur/KPBumpView.h"
#include "effects/blur/KPFreeTransformFilter.h"
#include "effects/blur/KPFreeTransformSettings.h"
#include "effects/blur/KPFreeTransformView.h"
#include "effects/blur/KPGlassFilter.h"
#include "effects/blur/KPGlassSettings.h"
#include "effects/blur/KPGlassView.h"
#include "effects/blur/KPMeshSettings.h"
#include "effects/blur/KPMeshView.h"
#include "effects/blur/KPPinchFilter.h"
#include "effects/blur/KPPinchSettings.h"
#include "effects/blur/KPPinchView.h"
#include "effects/blur/KPPolarTransformFilter.h"
#include "effects/blur/KPPolarTransformSettings.h"
#include "effects/blur/KPPolarTransformView.h"
#include "effects/blur/KPResizeFilter.h"
#include "effects/blur/KPResizeSettings.h"
#include "effects/blur/KPResizeView.h"
#include "effects/blur/KPRipleView.h"
#include "effects/blur/KPRippleFilter.h"
#include "effects/blur/KPRippleSettings.h"
#include "effects/blur/KPSwirlFilter.h"
#include "effects/blur/KPSwirlSettings.h"
#include "effects/blur/KPSwirlView.h"
#include "effects/blur/KPTiltSettings.h"
#include "effects/blur/KPTiltView.h"
#include "features/oZFeatureClassRegistration.h"
#include "gpu/KPMeshFilter.h"

void KPDistortTools::install() {
  using namespace featureclasses;
  registerTriple<KPBumpFilter, KPBumpView, KPBumpSettings>("KPBump");
  registerTriple<KPFreeTransformFilter, KPFreeTransformView, KPFreeTransformSettings>("KPFreeTransform");
  registerTriple<KPGlassFilter, KPGlassView, KPGlassSettings>("KPGlass");
  // The mesh filter's header comes from gpu/, unlike the other filters registered here.
  registerTriple<KPMeshFilter, KPMeshView, KPMeshSettings>("KPMesh");
  // The perspective tilt has no record; its corners are the free transform's.
  // The perspective tilt is looked up by these names.
  registerView<KPTiltView>("KPPerspectiveView");
  // The class says Tilt and the string says Perspective, so a search for one does not find the
  // other.
  registerSettings<KPTiltSettings>("KPPerspectiveSettings");
  registerTriple<KPPinchFilter, KPPinchView, KPPinchSettings>("KPPinch");
  registerTriple<KPPolarTransformFilter, KPPolarTransformView, KPPolarTransformSettings>("KPPolarTransform");
  registerTriple<KPResizeFilter, KPResizeView, KPResizeSettings>("KPResize");
  // The ripple's view is registered under its own spelling.
  registerFilter<KPRippleFilter>("KPRippleFilter");
  // Spelled with one p, unlike the filter's and the panel's strings, so no single stem covers all
  // three. Correcting it here alone would break lookups that use this spelling.
  registerView<KPRipleView>("KPRipleView");
  registerSettings<KPRippleSettings>("KPRippleSettings");
  registerTriple<KPSwirlFilter, KPSwirlView, KPSwirlSettings>("KPSwirl");
}
