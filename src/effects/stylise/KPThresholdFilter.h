#pragma once

// Threshold's pass: white where a pixel's luma reaches the value, black
// below it. The block holds "thresholdValue" as stored (0..1).

#include "effects/stylise/KPStyliseValueFilter.h"

class KPThresholdFilter : public KPStyliseValueFilter {
 public:
  explicit KPThresholdFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPStyliseValueFilter("thresholdValue", "threshold_filter_fragment_shader", std::move(context)) {}

 protected:
  std::string passName() const override { return "KPThresholdFilter"; }
};
