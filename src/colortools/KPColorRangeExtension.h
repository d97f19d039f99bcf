#pragma once

// Colour range's raised panel: the hue ring and its dial (centre hue and
// width of the range), upright sliders for the hue, saturation and intensity
// changes and the "Invert" box, over the store's selective colour group. A
// released slider or dial, and the box, are final changes.

#include "adjust/KPAdjustSelectiveExtension.h"

class KPColorRangeExtension : public KPAdjustSelectiveExtension {
 protected:
  KPColorRangeExtension() = default;
  std::optional<Values> values() const override;
  void setValues(const Values& values) override;
  void tellHost(bool final) override;
};
