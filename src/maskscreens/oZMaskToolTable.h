#pragma once

// The one table of the sixteen mask tools by tool index: the name the
// phone sheet shows and the settings panel class both containers host.
// Thirteen classes serve the sixteen tools: the magic wand's panel also
// serves the colour range tool, and one tip panel the three gradients.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class oZMaskSettings;

struct oZMaskToolEntry {
  std::string_view name;
  std::string_view panelClass;
};

inline constexpr std::array<oZMaskToolEntry, 16> kMaskToolTable{{
    {"Magic Lasso", "oZMagicLassoMaskSettings"},
    {"Magic Wand", "oZMagicWandMaskSettings"},
    {"Brush", "oZBrushMaskSettings"},
    {"Smart Brush", "oZSmartBrushMaskSettings"},
    {"Color Range", "oZMagicWandMaskSettings"},
    {"Lasso", "oZLassoMaskSettings"},
    {"Polygon", "KPPolygonMaskSettings"},
    {"Rectangle", "oZRectMaskSettings"},
    {"Ellipse", "oZShapeMaskSettings"},
    {"Linear Gradient", "oZGradientSettings"},
    {"Bi-Linear Gradient", "oZGradientSettings"},
    {"Radial Gradient", "oZGradientSettings"},
    {"Mask from image", "oZImageMaskSettings"},
    {"Mask from text", "oZTextMaskSettings"},
    {"Mask from shape", "oZObjectMaskSettings"},
    {"Refine Hair", "oZHairMaskSettings"},
}};

// The entry of a tool index; an index out of range is reported and gives
// the brush's entry.
const oZMaskToolEntry& oZMaskToolEntryAt(int64_t index);
// A new, not yet loaded panel of the named class; null for other names.
std::shared_ptr<oZMaskSettings> oZMakeMaskSettingsPanel(std::string_view className);
