#pragma once

// Registers a feature's filter, tool view and settings panel classes with
// oZFeatureClassRegistry under their class names, for the install steps of
// the tool families.

#include <string>

#include "features/oZFeatureClassRegistry.h"
#include "gpu/KPFilterProjector.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace featureclasses {

template <class Filter>
void registerFilter(const std::string& name) {
  oZFeatureClassRegistry::registerFilter(name, [] { return KPFilterProjector::create<Filter>(); });
}

template <class View>
void registerView(const std::string& name) {
  oZFeatureClassRegistry::registerView(name,
                                       [](plat::Rect frame) { return plat::ui::View::make<View>(frame); });
}

template <class Settings>
void registerSettings(const std::string& name) {
  oZFeatureClassRegistry::registerSettings(name, [] { return plat::ui::ViewController::make<Settings>(); });
}

// "KPGrain" registers KPGrainFilter, KPGrainView and KPGrainSettings.
template <class Filter, class View, class Settings>
void registerTriple(const std::string& stem) {
  registerFilter<Filter>(stem + "Filter");
  registerView<View>(stem + "View");
  registerSettings<Settings>(stem + "Settings");
}

}  // namespace featureclasses
