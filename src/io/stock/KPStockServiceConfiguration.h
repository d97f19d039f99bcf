#pragma once

// Where a stock-photo service lives and the key it is asked with. Nothing is
// built in: each value comes from the start-up code (configureShared) or,
// failing that, from the environment variables below, read at each use. A
// service without an API root and a key makes no request; without a web
// root its links do nothing. Main thread only.

#include <optional>
#include <string>

enum class KPStockService { Pixabay, Unsplash };

struct KPStockServiceConfiguration {
  // The first service's API root (path "/api"), its key and its home page.
  static constexpr const char* kPixabayAPIRootVariable = "VORANDEL_PIXABAY_API_URL";
  static constexpr const char* kPixabayKeyVariable = "VORANDEL_PIXABAY_API_KEY";
  static constexpr const char* kPixabayWebRootVariable = "VORANDEL_PIXABAY_HOME_URL";
  // The second service's API host, its access key and its web site.
  static constexpr const char* kUnsplashAPIRootVariable = "VORANDEL_UNSPLASH_API_URL";
  static constexpr const char* kUnsplashKeyVariable = "VORANDEL_UNSPLASH_ACCESS_KEY";
  static constexpr const char* kUnsplashWebRootVariable = "VORANDEL_UNSPLASH_WEB_URL";

  std::string apiRoot;
  std::string apiKey;
  std::string webRoot;

  bool canRequest() const { return !apiRoot.empty() && !apiKey.empty(); }

  // The configured values, else the environment's.
  static KPStockServiceConfiguration forService(KPStockService service);
  // Nothing goes back to the environment.
  static void configureShared(KPStockService service,
                              std::optional<KPStockServiceConfiguration> configuration);
  static KPStockServiceConfiguration fromEnvironment(KPStockService service);
};
