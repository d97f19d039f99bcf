#include "brushes/KPBrushes.h"

#include "brushes/KPBrushView.h"
#include "brushes/KPCloneFilter.h"
#include "brushes/KPCloneView.h"
#include "brushes/KPPaintFilter.h"
#include "features/oZFeatureClassRegistry.h"

namespace {

template <class Filter>
void registerFilter(const std::string& name) {
  oZFeatureClassRegistry::registerFilter(name, [] { return KPFilterProjector::create<Filter>(); });
}

template <class View>
void registerView(const std::string& name) {
  oZFeatureClassRegistry::registerView(name,
                                       [](plat::Rect frame) { return plat::ui::View::make<View>(frame); });
}

}  // namespace

void KPBrushes::install() {
  registerFilter<KPPaintFilter>("KPPaintFilter");
  registerFilter<KPCloneFilter>("KPCloneFilter");
  registerView<KPBrushView>("KPBrushView");
  registerView<KPCloneView>("KPCloneView");
}
