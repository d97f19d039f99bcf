/*
 * Binds three sliders to the colour gains of the current filter, then loads their values.
 */
#include "effects/stylise/oZRGBSettings.h"

#include "effects/stylise/KPActiveFilterRecord.h"

using Record = KPActiveFilterRecord;

void oZRGBSettings::viewDidLoad() {
  oZFilterSettings::viewDidLoad();
  // Gains are halved for the slider: 1.5 becomes 0.75, shown as (0.75 - 0.5) * 200 = 50.
  addSliderRows({
      {"Cyan", "Red", 200, -0.5f, [](const Record& r) { return r.red() * 0.5f; },
       [](Record& r, float v) { r.setRed(2 * v); }},
      {"Magenta", "Green", 200, -0.5f, [](const Record& r) { return r.green() * 0.5f; },
       [](Record& r, float v) { r.setGreen(2 * v); }},
      {"Yellow", "Blue", 200, -0.5f, [](const Record& r) { return r.blue() * 0.5f; },
       [](Record& r, float v) { r.setBlue(2 * v); }},
  });
  updateSliders();
}
