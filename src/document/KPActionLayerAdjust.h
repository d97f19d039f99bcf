#pragma once

// A change of one layer's adjustment parameters (type 23); see KPActionAttributesChange.

#include "document/KPActionAttributesChange.h"

class KPActionLayerAdjust : public KPActionAttributesChange {
 public:
  KPActionLayerAdjust();
  // Absent dictionaries stay absent.
  KPActionLayerAdjust(const KPLayer& layer, std::optional<plat::Value> attributesOld,
                      std::optional<plat::Value> attributesNew);

  std::string getDetails() const override;
  std::string getShortDescription() const override;

 protected:
  void applyAttributes(KPActionContext& context, KPLayer& layer) const override;
};
