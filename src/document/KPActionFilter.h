#pragma once

// A change of one layer's saved colour filter (type 18); see KPActionAttributesChange.

#include "document/KPActionAttributesChange.h"

class KPActionFilter : public KPActionAttributesChange {
 public:
  KPActionFilter();
  // Absent dictionaries stay absent.
  KPActionFilter(const KPLayer& layer, std::optional<plat::Value> attributesOld,
                 std::optional<plat::Value> attributesNew);

  std::string getDetails() const override;
  std::string getShortDescription() const override;

 protected:
  void applyAttributes(KPActionContext& context, KPLayer& layer) const override;
};
