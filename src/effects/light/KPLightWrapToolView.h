#pragma once

// The light wrap's view over the canvas while its Home tool is open. It
// takes no touches of its own: the selection is painted through the
// editor's selection tools (the bar's mask mode).

#include "classic/pages/KPHomeToolView.h"

class KPLightWrapToolView : public KPHomeToolView {
 public:
  void touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}
  void touchesMovedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}
  void touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}
  void touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) override {}

 protected:
  explicit KPLightWrapToolView(plat::Rect frame = {}) : KPHomeToolView(frame) {}
};
