/*
 * Ties the object remover's filter, view and settings classes to one feature name and gives the
 * classic screen a factory for its selection view.
 */
#include "brushes/KPObjectRemoverTools.h"

#include "brushes/KPObjectRemoverFilter.h"
#include "brushes/KPObjectRemoverSettings.h"
#include "brushes/KPObjectRemoverView.h"
#include "brushes/KPSelectionView.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "features/oZFeatureClassRegistration.h"

void KPObjectRemoverTools::install() {
  featureclasses::registerTriple<KPObjectRemoverFilter, KPObjectRemoverView, KPObjectRemoverSettings>(
      "KPObjectRemover");
  KPLayerNeighbours::setSelectionViewMaker([](plat::Rect frame) {
    // The maker hands back the view under its KPSelectionBrushView type.
    return std::static_pointer_cast<KPSelectionBrushView>(plat::ui::View::make<KPSelectionView>(frame));
  });
}
