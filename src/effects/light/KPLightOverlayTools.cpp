/*
 * Registers the light overlay's filter, canvas view and settings panel as one triple under the key
 * KPLightOverlay.
 */
#include "effects/light/KPLightOverlayTools.h"

#include "effects/light/KPLightOverlayFilter.h"
#include "effects/light/KPLightOverlaySettings.h"
#include "effects/light/KPLightOverlayView.h"
#include "features/oZFeatureClassRegistration.h"

void KPLightOverlayTools::install() {
  featureclasses::registerTriple<KPLightOverlayFilter, KPLightOverlayView, KPLightOverlaySettings>(
      "KPLightOverlay");
}
