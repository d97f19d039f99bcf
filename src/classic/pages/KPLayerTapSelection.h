#pragma once

// Picking a layer by tapping the canvas, as the pages with an overlay do:
// the layer under the finger is found on the editor's background queue and
// the answer is applied on the main thread, where the render step reads the
// stack. Nothing under the finger hides the outline; the current layer
// toggles it; another layer becomes current with its outline shown and is
// selected in the layer panel.

#include <functional>
#include <memory>

#include "platform/ui/Responder.h"

class KPLayerVisualizer;
class KPMainViewController;
class KPMetalImageView;

class KPLayerTapSelection {
 public:
  // `found` runs on the main thread with the stack index (−1 for none);
  // nothing runs without a touch or a visualizer.
  static void findLayer(const KPMainViewController& controller, const plat::ui::TouchList& touches,
                        std::function<void(int)> found);
  // The same over any canvas view and its visualizer.
  static void findLayer(const std::shared_ptr<KPMetalImageView>& imageView,
                        const std::shared_ptr<KPLayerVisualizer>& visualizer,
                        const plat::ui::TouchList& touches, std::function<void(int)> found);
  // Main thread.
  static void apply(int index, const std::shared_ptr<KPMainViewController>& controller);
};
