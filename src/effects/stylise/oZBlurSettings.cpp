/*
 * Offers one slider for the blur radius, kept whole in both directions.
 */
#include "effects/stylise/oZBlurSettings.h"

#include <cmath>

#include "effects/stylise/KPActiveFilterRecord.h"

using Record = KPActiveFilterRecord;

void oZBlurSettings::viewDidLoad() {
  oZFilterSettings::viewDidLoad();
  // A slider at 0.374 stores round(37.4) = 37, which reads back as 0.37.
  addSliderRows({
      {"Blur radius", nullptr, 100, 0, [](const Record& r) { return std::trunc(r.blurRadius()) / 100; },
       [](Record& r, float v) { r.setBlurRadius(std::round(100 * v)); }},
  });
  updateSliders();
}
