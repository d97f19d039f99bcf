#include "brushes/KPObjectRemoverTools.h"

#include "brushes/KPObjectRemoverFilter.h"
#include "brushes/KPObjectRemoverSettings.h"
#include "brushes/KPObjectRemoverView.h"
#include "brushes/KPSelectionView.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "features/oZFeatureClassRegistry.h"

void KPObjectRemoverTools::install() {
  oZFeatureClassRegistry::registerFilter("KPObjectRemoverFilter",
                                         [] { return KPFilterProjector::create<KPObjectRemoverFilter>(); });
  oZFeatureClassRegistry::registerView("KPObjectRemoverView", [](plat::Rect frame) {
    return std::static_pointer_cast<KPToolView>(plat::ui::View::make<KPObjectRemoverView>(frame));
  });
  oZFeatureClassRegistry::registerSettings("KPObjectRemoverSettings", [] {
    return std::static_pointer_cast<KPToolSettings>(
        plat::ui::ViewController::make<KPObjectRemoverSettings>());
  });
  KPLayerNeighbours::setSelectionViewMaker([](plat::Rect frame) {
    return std::static_pointer_cast<KPSelectionBrushView>(plat::ui::View::make<KPSelectionView>(frame));
  });
}
