/*
 * Pictures the bottom strip of the top-most view and lays it over the same place, reusing one
 * image view. Call show while the bars are still uncovered, since it captures what is on screen,
 * and remove once the slide ends.
 */
#include "kova/panels/KPBottomBarsStill.h"

#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

namespace ui = plat::ui;

KPBottomBarsStill::KPBottomBarsStill() : view_(ui::View::make<ui::ImageView>(plat::Rect{})) {}

void KPBottomBarsStill::show() {
  if (oZCommon::isInterfaceiPhone()) return;
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logError("KPBottomBarsStill: no view controller is on screen, so the bars cannot be held still");
    return;
  }
  const auto host = top->view();
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  const double bars = double(canvas->bottomBarHeight() + canvas->bottomStripHeight());
  const plat::Rect hostBounds = host->bounds();
  // Bars of 50 and 70 points in a host 1024 high give a strip at y 904, 120 high.
  const plat::Rect barsFrame{0, hostBounds.height() - bars, hostBounds.width(), bars};
  view_->setImage(oZUtility::captureScreen2Rect(barsFrame));
  view_->setContentMode(ui::ContentMode::BottomLeft);
  view_->setClipsToBounds(true);
  view_->setBackgroundColor(plat::graphics::Color{1, 0, 0, 1});
  view_->setFrame(barsFrame);
  host->addSubview(view_);
}

void KPBottomBarsStill::remove() {
  if (oZCommon::isInterfaceiPhone()) return;
  view_->removeFromSuperview();
}
