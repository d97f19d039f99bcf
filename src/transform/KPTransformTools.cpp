#include "transform/KPTransformTools.h"

#include "classic/pages/KPHomeFrontPage.h"
#include "transform/KPBaseCropBottomBar.h"
#include "transform/KPResizeBaseBottomBar.h"

void KPTransformTools::install() {
  KPHomeToolsBottomBar::registerTool(KPHomeFrontPage::kCropToolName,
                                     [] { return plat::ui::ViewController::make<KPBaseCropBottomBar>(); });
  KPHomeToolsBottomBar::registerTool(KPHomeFrontPage::kResizeToolName,
                                     [] { return plat::ui::ViewController::make<KPResizeBaseBottomBar>(); });
}
