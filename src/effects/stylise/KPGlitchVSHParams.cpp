/*
 * Lists the nine VSH records in index order: the filter takes element glitchIndex - 7, so
 * reordering them changes what a stored index shows.
 */
#include "effects/stylise/KPGlitchVSHParams.h"

// The initialisers are positional and must follow the field order. Where both profile names are
// equal, the weights add up: VSH04 applies 0.03 + 0.03 = 0.06.
std::array<KPGlitchVSHParams, 9> KPGlitchVSHParams::presets() {
  return {{
      {"textureVSH1", 0.5f, "GlitchType12", "GlitchType3", 0.5f, 0.5f, 0.2f, 0, 0, 0, 0.5f, 3},
      {"textureVSH2", 0.5f, "GlitchType11", "GlitchType6", 0.5f, 0.5f, 0.2f, 0, 0, 0, 0.5f, 3},
      {"textureVSH3", 0.5f, "GlitchType9", "GlitchType9", 0.3f, 0.3f, 0.2f, -0.2f, -0.2f, -0.2f, 0.7f, 1},
      {"textureVSH4", 0.7f, "GlitchType13", "GlitchType13", 0.03f, 0.03f, 0, 0, 0, 0, 0.5f, 1},
      {"textureVSH5", 0.5f, "GlitchType4", "GlitchType14", 0.1f, 0.2f, 0.3f, 0, 0, 0, 0.5f, 3},
      {"textureVSH6", 0.5f, "GlitchType11", "GlitchType5", 0.1f, 0.2f, 0.3f, 0, 0, 0, 0.5f, 1},
      {"textureVSH7", 0.5f, "GlitchType12", "GlitchType6", 0.1f, 0.2f, 0.3f, 0, 0, 0, 0.5f, 1},
      {"textureVSH8", 0.5f, "GlitchType14", "GlitchType3", 0.1f, 0.2f, 0.3f, 0, 0, 0, 0.5f, 1},
      {"textureVSH9", 0.5f, "GlitchType13", "GlitchType2", 0.1f, 0.2f, 0.3f, 0, 0, 0, 0.5f, 1},
  }};
}
