/*
 * Looks up a service's settings in a process-wide map of overrides and, when the service has no
 * entry there, builds them from environment variables. An override replaces the environment as a
 * whole: fields left empty in it are not filled from the variables.
 */
#include "io/stock/KPStockServiceConfiguration.h"

#include <cstdlib>
#include <map>

namespace {

std::map<KPStockService, KPStockServiceConfiguration>& configured() {
  static std::map<KPStockService, KPStockServiceConfiguration> shared;
  return shared;
}

// getenv returns null for an unset variable, which must not reach std::string; unset and empty
// therefore look the same.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

KPStockServiceConfiguration KPStockServiceConfiguration::fromEnvironment(KPStockService service) {
  if (service == KPStockService::Pixabay)
    return {variable(kPixabayAPIRootVariable), variable(kPixabayKeyVariable),
            variable(kPixabayWebRootVariable)};
  return {variable(kUnsplashAPIRootVariable), variable(kUnsplashKeyVariable),
          variable(kUnsplashWebRootVariable)};
}

KPStockServiceConfiguration KPStockServiceConfiguration::forService(KPStockService service) {
  const auto found = configured().find(service);
  return found != configured().end() ? found->second : fromEnvironment(service);
}

void KPStockServiceConfiguration::configureShared(KPStockService service,
                                                  std::optional<KPStockServiceConfiguration> configuration) {
  if (configuration)
    configured()[service] = std::move(*configuration);
  else
    configured().erase(service);
}
