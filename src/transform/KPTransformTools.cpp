/*
 * Registers the crop and canvas-size view controllers as factories under the Home page's tool
 * names and hands the classic controller a resize callback, so install has to run before any of
 * the three is asked for.
 */
#include "transform/KPTransformTools.h"

#include "classic/ViewController.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "core/oZAppData.h"
#include "document/KPLayerStack.h"
#include "document/oZBlendInfoSnapShot.h"
#include "platform/foundation/Invariant.h"
#include "transform/KPBaseCropBottomBar.h"
#include "transform/KPResizeBaseBottomBar.h"

void KPTransformTools::install() {
  KPHomeToolsBottomBar::registerTool(KPHomeFrontPage::kCropToolName,
                                     [] { return plat::ui::ViewController::make<KPBaseCropBottomBar>(); });
  KPHomeToolsBottomBar::registerTool(KPHomeFrontPage::kResizeToolName,
                                     [] { return plat::ui::ViewController::make<KPResizeBaseBottomBar>(); });
  // The editor's "fix the canvas size" offer resizes as this tool does.
  ViewController::setCanvasResizer([](plat::Size size) {
    const auto stack = oZAppData::getAppData()->getLayerStack();
    if (!stack) {
      plat::reportInvariant("KPTransformTools canvas resizer", "no layer stack for {}x{}", size.width,
                            size.height);
      return;
    }
    // The snapshot is taken before the resize and passed along with the new size, so the resize
    // works from the layers as they stood.
    oZBlendInfoSnapShot before;
    before.takeSnapshot(*stack);
    KPResizeBaseBottomBar::updateBaseSizeToOldSnapshot(size, before);
  });
}
