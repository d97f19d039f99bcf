/*
 * Gives the feature registry one factory for each brush panel, keyed by the panel's name, so a
 * panel is made when its factory runs and not at installation.
 */
#include "brushsettings/KPBrushSettings.h"

#include "brushsettings/KPCloneSettings.h"
#include "brushsettings/KPEffectBrushSettings.h"
#include "brushsettings/KPPaintSettings.h"
#include "brushsettings/KPRetouchSettings.h"
#include "brushsettings/KPSmudgeSettings.h"
#include "features/oZFeatureClassRegistry.h"

namespace {

// The factory captures nothing: each run makes a new panel, and what a panel remembers has to live
// outside it.
template <class Panel>
void registerPanel(const std::string& name) {
  oZFeatureClassRegistry::registerSettings(name, [] { return plat::ui::ViewController::make<Panel>(); });
}

}  // namespace

void KPBrushSettings::install() {
  registerPanel<KPPaintSettings>("KPPaintSettings");
  registerPanel<KPEffectBrushSettings>("KPEffectBrushSettings");
  registerPanel<KPSmudgeSettings>("KPSmudgeSettings");
  registerPanel<KPCloneSettings>("KPCloneSettings");
  registerPanel<KPRetouchSettings>("KPRetouchSettings");
}
