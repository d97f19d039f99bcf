/*
 * Creates the strip at its design frame and attaches it to the given view.
 */
#include "kova/panels/StripPanelView.h"

#include "kova/panels/KPSlidingStrip.h"

namespace ui = plat::ui;

std::shared_ptr<KPSlidingStrip> addRootStrip(ui::View& root) {
  auto strip = ui::View::make<KPSlidingStrip>(kStripPanelStripFrame);
  // Height and top offset stay fixed; the bottom margin absorbs height changes.
  strip->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
  root.addSubview(strip);
  return strip;
}
