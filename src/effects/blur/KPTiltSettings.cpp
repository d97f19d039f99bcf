/*
 * Clears the panel's background after the base class has loaded it.
 */
#include "effects/blur/KPTiltSettings.h"

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

void KPTiltSettings::viewDidLoad() {
  KPMeshSettings::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color::clear());
}
