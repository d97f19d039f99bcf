#include "classic/pages/KPPageBottomStrip.h"

#include "platform/ui/View.h"

void KPPageBottomStrip::viewDidLoad() {
  plat::ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color{0, 0, 0, 0});
}
