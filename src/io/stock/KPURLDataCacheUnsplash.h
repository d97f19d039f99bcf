#pragma once

// The second stock service's answers: the same store in its own files,
// keyed without its "client_id" parameter.

#include "io/stock/KPURLDataCache.h"

class KPURLDataCacheUnsplash : public KPURLDataCache {
 public:
  static constexpr const char* kDataFileName = "unsplashURLDataMap";
  static constexpr const char* kDateFileName = "unsplashURLDateMap";
  static constexpr const char* kKeyParameter = "client_id";

  explicit KPURLDataCacheUnsplash(DateSource now = {})
      : KPURLDataCache(kDataFileName, kDateFileName, kKeyParameter, std::move(now)) {}
};
