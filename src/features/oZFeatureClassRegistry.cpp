/*
 * Keeps three name-to-factory tables, one each for filters, tool views and settings panels, behind
 * a single mutex. Registration fills them, and the make functions copy a factory out under the
 * lock and call it after the lock is released. A name missing from its table is logged and gives
 * null.
 */
#include "features/oZFeatureClassRegistry.h"

#include <map>
#include <mutex>

#include "features/KPToolSettings.h"
#include "features/KPToolView.h"
#include "features/oZEditFeature.h"
#include "gpu/KPFilterProjector.h"
#include "platform/foundation/Log.h"

namespace {

struct Tables {
  std::mutex lock;
  // The transparent std::less<> lets a string_view be looked up without building a std::string.
  std::map<std::string, oZFeatureClassRegistry::FilterFactory, std::less<>> filters;
  std::map<std::string, oZFeatureClassRegistry::ViewFactory, std::less<>> views;
  std::map<std::string, oZFeatureClassRegistry::SettingsFactory, std::less<>> settings;
};

Tables& tables() {
  // Built on first use, so registration works even while other static objects are still being
  // initialised.
  static Tables shared;
  return shared;
}

template <typename Factory>
Factory lookup(const std::map<std::string, Factory, std::less<>>& table, std::string_view name,
               std::string_view kind) {
  {
    // The factory is returned as a copy and the guard ends with this block. A factory may
    // therefore use the registry itself without locking the non-recursive mutex twice.
    std::lock_guard guard(tables().lock);
    if (auto found = table.find(name); found != table.end()) return found->second;
  }
  plat::logError("feature classes: no {} class is registered as \"{}\"", kind, name);
  return {};
}

}  // namespace

void oZFeatureClassRegistry::registerFilter(const std::string& name, FilterFactory factory) {
  std::lock_guard guard(tables().lock);
  tables().filters[name] = std::move(factory);
}

void oZFeatureClassRegistry::registerView(const std::string& name, ViewFactory factory) {
  std::lock_guard guard(tables().lock);
  tables().views[name] = std::move(factory);
}

void oZFeatureClassRegistry::registerSettings(const std::string& name, SettingsFactory factory) {
  std::lock_guard guard(tables().lock);
  tables().settings[name] = std::move(factory);
}

std::shared_ptr<KPFilterProjector> oZFeatureClassRegistry::makeFilter(std::string_view name) {
  auto factory = lookup(tables().filters, name, "filter");
  return factory ? factory() : nullptr;
}

std::shared_ptr<KPToolView> oZFeatureClassRegistry::makeView(std::string_view name, plat::Rect frame) {
  auto factory = lookup(tables().views, name, "tool view");
  return factory ? factory(frame) : nullptr;
}

std::shared_ptr<KPToolSettings> oZFeatureClassRegistry::makeSettings(std::string_view name) {
  auto factory = lookup(tables().settings, name, "settings panel");
  return factory ? factory() : nullptr;
}

bool oZFeatureClassRegistry::isComplete(const oZEditFeature& feature) {
  // One lock covers all three checks, so the answer describes a single moment of the tables.
  std::lock_guard guard(tables().lock);
  return tables().filters.contains(feature.core()) && tables().views.contains(feature.view()) &&
         tables().settings.contains(feature.settings());
}

void oZFeatureClassRegistry::unregister(std::string_view name) {
  std::lock_guard guard(tables().lock);
  auto eraseFrom = [name](auto& table) {
    // Erasing by a string_view key needs C++23, hence the find first.
    if (auto found = table.find(name); found != table.end()) table.erase(found);
  };
  eraseFrom(tables().filters);
  eraseFrom(tables().views);
  eraseFrom(tables().settings);
}
