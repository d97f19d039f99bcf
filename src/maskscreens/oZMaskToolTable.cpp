/*
 * Turns tool indexes into table entries and class names into new panels. The class name joins the
 * two steps: kMaskToolTable gives one for a tool, and kMakers maps the same spelling to a function
 * that builds the panel.
 */
#include "maskscreens/oZMaskToolTable.h"

#include <functional>
#include <utility>

#include "maskscreens/KPPolygonMaskSettings.h"
#include "maskscreens/oZBrushMaskSettings.h"
#include "maskscreens/oZGradientSettings.h"
#include "maskscreens/oZHairMaskSettings.h"
#include "maskscreens/oZImageMaskSettings.h"
#include "maskscreens/oZLassoMaskSettings.h"
#include "maskscreens/oZMagicLassoMaskSettings.h"
#include "maskscreens/oZMagicWandMaskSettings.h"
#include "maskscreens/oZObjectMaskSettings.h"
#include "maskscreens/oZRectMaskSettings.h"
#include "maskscreens/oZShapeMaskSettings.h"
#include "maskscreens/oZSmartBrushMaskSettings.h"
#include "maskscreens/oZTextMaskSettings.h"
#include "platform/foundation/Invariant.h"

namespace {

// Gives each panel type a plain function with one common signature, so that kMakers can hold them
// as constant function pointers.
template <typename Panel>
std::shared_ptr<oZMaskSettings> makePanel() {
  return plat::ui::ViewController::make<Panel>();
}

using Maker = std::shared_ptr<oZMaskSettings> (*)();
// A panelClass added to kMaskToolTable needs a row here with exactly the same spelling, otherwise
// oZMakeMaskSettingsPanel answers null for it.
constexpr std::pair<std::string_view, Maker> kMakers[] = {
    {"oZMagicLassoMaskSettings", &makePanel<oZMagicLassoMaskSettings>},
    {"oZMagicWandMaskSettings", &makePanel<oZMagicWandMaskSettings>},
    {"oZBrushMaskSettings", &makePanel<oZBrushMaskSettings>},
    {"oZSmartBrushMaskSettings", &makePanel<oZSmartBrushMaskSettings>},
    {"oZLassoMaskSettings", &makePanel<oZLassoMaskSettings>},
    {"KPPolygonMaskSettings", &makePanel<KPPolygonMaskSettings>},
    {"oZRectMaskSettings", &makePanel<oZRectMaskSettings>},
    {"oZShapeMaskSettings", &makePanel<oZShapeMaskSettings>},
    {"oZGradientSettings", &makePanel<oZGradientSettings>},
    {"oZImageMaskSettings", &makePanel<oZImageMaskSettings>},
    {"oZTextMaskSettings", &makePanel<oZTextMaskSettings>},
    {"oZObjectMaskSettings", &makePanel<oZObjectMaskSettings>},
    {"oZHairMaskSettings", &makePanel<oZHairMaskSettings>},
};

}  // namespace

const oZMaskToolEntry& oZMaskToolEntryAt(int64_t index) {
  // Negative values are caught before the cast to size_t, which would turn them into huge indexes.
  // Both -1 and 16 end at entry 2, the brush, so callers always get a valid reference into static
  // storage.
  if (index < 0 || index >= static_cast<int64_t>(kMaskToolTable.size())) {
    plat::reportInvariant("oZMaskToolEntryAt", "mask tool index {} is out of range", index);
    return kMaskToolTable[2];
  }
  return kMaskToolTable[static_cast<size_t>(index)];
}

// The comparison is exact and case-sensitive, and each match builds a fresh panel, so tools that
// share a class do not share an instance through this call.
std::shared_ptr<oZMaskSettings> oZMakeMaskSettingsPanel(std::string_view className) {
  for (const auto& [name, maker] : kMakers) {
    if (name == className) return maker();
  }
  return nullptr;
}
