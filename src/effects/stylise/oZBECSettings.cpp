/*
 * Maps three record values onto sliders that run from 0 to 1.
 */
#include "effects/stylise/oZBECSettings.h"

#include "effects/stylise/KPActiveFilterRecord.h"

using Record = KPActiveFilterRecord;

void oZBECSettings::viewDidLoad() {
  oZFilterSettings::viewDidLoad();
  // Brightness 0 reads as 0.5 and shows 200 * (0.5 - 0.5) = 0; a slider at 0.75 writes back 0.5.
  // Exposure 1 also sits at 0.5.
  addSliderRows({
      {"Brightness", nullptr, 200, -0.5f, [](const Record& r) { return r.brightness() * 0.5f + 0.5f; },
       [](Record& r, float v) { r.setBrightness((v - 0.5f) * 2); }},
      {"Contrast", nullptr, 200, -0.5f, [](const Record& r) { return r.contrast() * 0.5f + 0.5f; },
       [](Record& r, float v) { r.setContrast((v - 0.5f) * 2); }},
      {"Exposure", nullptr, 200, -0.5f, [](const Record& r) { return r.exposure() * 0.5f; },
       [](Record& r, float v) { r.setExposure(2 * v); }},
  });
  updateSliders();
}
