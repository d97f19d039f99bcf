/*
 * Turns a tap into a layer choice in two halves joined by the caller's callback. findLayer maps
 * the touch to a position in the drawn image, asks the visualizer on the background queue and
 * posts the index back to the main queue. apply then changes the shared layer stack and the
 * outline flag from that index.
 */
#include "classic/pages/KPLayerTapSelection.h"

#include "classic/KPMainViewController.h"
#include "core/oZAppData.h"
#include "document/KPLayerStack.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImageView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Touch.h"

void KPLayerTapSelection::findLayer(const KPMainViewController& controller,
                                    const plat::ui::TouchList& touches, std::function<void(int)> found) {
  findLayer(controller.imageView(), controller.layerVisualizer(), touches, std::move(found));
}

void KPLayerTapSelection::findLayer(const std::shared_ptr<KPMetalImageView>& imageView,
                                    const std::shared_ptr<KPLayerVisualizer>& layerVisualizer,
                                    const plat::ui::TouchList& touches, std::function<void(int)> found) {
  if (touches.empty() || !imageView || !layerVisualizer) return;
  const plat::Point location = (*touches.begin())->locationInView(imageView.get());
  const plat::Rect rect = imageView->getImageRect();
  // An image rect without area would divide by zero below; here too `found` is never called, so a
  // caller must not wait for it.
  if (rect.size.width <= 0 || rect.size.height <= 0) return;
  // The drawn image spans 0..1 on both axes: with the rect at x 100 and 400 wide, a tap at x 300
  // gives 0.5. A tap beside the image gives a value outside that range and is still looked up.
  const plat::Point point{(location.x - rect.origin.x) / rect.size.width,
                          (location.y - rect.origin.y) / rect.size.height};
  // The queued job holds the visualizer weakly, so a closed canvas is not kept alive; if it is
  // gone, the answer is -1.
  const std::weak_ptr<KPLayerVisualizer> visualizer = layerVisualizer;
  oZAppData::getAppData()->backgroundQueue().async([visualizer, point, found = std::move(found)] {
    const auto v = visualizer.lock();
    const int index = v ? v->layerAtPoint(point) : -1;
    plat::DispatchQueue::main().async([found, index] { found(index); });
  });
}

void KPLayerTapSelection::apply(int index, const std::shared_ptr<KPMainViewController>& controller) {
  const auto data = oZAppData::getAppData();
  auto& stack = data->layerStack();
  // The range is checked against the stack as it is now, since layers may have gone while the
  // search ran.
  if (index < 0 || index >= stack.numberOfLayers()) {
    data->setDisplayLayerBorundary(false);
  } else if (index == stack.currentLayerIndex()) {
    data->setDisplayLayerBorundary(!data->displayLayerBorundary());
  } else {
    // The index is set before the panel call, which is passed no index of its own.
    stack.setCurrentLayerIndex(index);
    data->setDisplayLayerBorundary(true);
    if (controller) controller->selectCurrentLayerInStackView();
  }
}
