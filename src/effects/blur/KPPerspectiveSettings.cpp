/*
 * Lets the mesh panel finish its own loading, then makes the panel's background transparent.
 */
#include "effects/blur/KPPerspectiveSettings.h"

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

void KPPerspectiveSettings::viewDidLoad() {
  KPMeshSettings::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color::clear());
}
