#pragma once

// Posterize's pass: each channel rounded to one of 2 (value 0) to 16
// (value 1) levels. The block holds "posterizeLevels" as stored (0..1).

#include "effects/stylise/KPStyliseValueFilter.h"

class KPPosterizeFilter : public KPStyliseValueFilter {
 public:
  explicit KPPosterizeFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPStyliseValueFilter("posterizeLevels", "posterize_filter_fragment_shader", std::move(context)) {}

 protected:
  std::string passName() const override { return "KPPosterizeFilter"; }
};
