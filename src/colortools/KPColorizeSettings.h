#pragma once

// Colorize's panel: one section, "Opacity / Color", whose slider sets the
// amount (0..100), and a colour button beside the slider that opens the
// colour picker above the panel (KPColorButtonSliderSettings) for the
// store's colorize colour. A moving finger in the picker is a passing
// change, a settled colour a final one.

#include "colortools/KPColorButtonSliderSettings.h"

class KPColorizeSettings : public KPColorButtonSliderSettings {
 public:
  bool isSliderContinousForSection(int64_t) override { return true; }
  bool showWaitCursorForSection(int64_t) override { return false; }

 protected:
  KPColorizeSettings();
  plat::graphics::Color storedColor() const override;
  bool storeColor(const plat::graphics::Color& color) override;
};
