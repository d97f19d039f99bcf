#pragma once

#include "gpu/KPMTLFilter.h"

// The source's alpha as an opaque grey level (opaque = white).
class KPAlphaToWhiteFilter : public KPMTLFilter {
 public:
  explicit KPAlphaToWhiteFilter(std::shared_ptr<KPMetalContext> context);
};
