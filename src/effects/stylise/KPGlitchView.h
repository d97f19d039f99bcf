#pragma once

// Glitch's view: dictionaries carry the store's distort, colour X, colour Y
// and preset under "glitchPixelDistort", "glitchColorDistortX",
// "glitchColorDistortY" and "glitchIndex", and no "mustRender"; releasing
// it resets the Glitch group.

#include "colortools/KPColorToolView.h"

class KPGlitchView : public KPColorToolView {
 protected:
  explicit KPGlitchView(plat::Rect frame);
  plat::Value::Dictionary extraParams() const override;
};
