#pragma once

// What the tests of the section panels share: the toast's text, the cells
// of a strip's shown row, and the settings file as stored.

#include <memory>
#include <optional>
#include <string>

#include "core/oZCommon.h"
#include "kova/panels/KPSlidingStrip.h"
#include "kova/panels/KPSlidingStripCell.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "uikit/oZInfoView.h"

namespace kovatest {

// The toast's text once the queued messages have shown; "" before any.
inline std::string toastText() {
  plat::RunLoop::main().runPending();
  const auto toast = oZInfoView::sharedToast();
  return toast ? toast->label()->text() : std::string();
}

inline void clearToast() {
  plat::RunLoop::main().runPending();
  if (const auto toast = oZInfoView::sharedToast()) toast->label()->setText("");
}

inline std::shared_ptr<KPSlidingStripCell> stripCell(plat::ui::CollectionView& row, int64_t item) {
  return std::dynamic_pointer_cast<KPSlidingStripCell>(
      row.cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(item, 0)));
}

inline bool isSelected(plat::ui::CollectionView& row, int64_t item) {
  for (const auto& path : row.indexPathsForSelectedItems())
    if (path.item == item) return true;
  return false;
}

// The stored preferences, read back from "settings.map".
inline std::optional<plat::Value> storedSettings() {
  return plat::PropertyList::read(oZCommon::getLibraryPathForFileForSession("settings.map", false));
}

}  // namespace kovatest
