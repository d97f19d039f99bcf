#pragma once

// The steps on a layer's saved colour filter that the classic Filter page
// and the Kova filter section share. While a screen edits a layer, the
// layer's pixels in memory are its stored, unfiltered ones and the
// compositor applies the filter live; leaving the layer bakes the filter
// into the pixels in memory. Neither step writes the layer's image or mask
// files: the filter lives in the layer's attributes. Layers with text or an
// adjustment are never reloaded or baked.

#include <memory>
#include <optional>

namespace plat {
class DispatchQueue;
class Value;
}  // namespace plat
class KPLayer;

class KPSavedFilterSteps {
 public:
  static bool isFilterable(const std::shared_ptr<KPLayer>& layer);
  // The filter rendered into the layer's pixels in memory, on the calling
  // thread; `wait` waits for the GPU.
  static void bake(const std::shared_ptr<KPLayer>& layer, bool wait);
  // The same on `queue`; the layer learns of its new pixels on the main
  // thread, which then renders.
  static void bakeOn(const std::shared_ptr<KPLayer>& layer, const plat::DispatchQueue& queue);
  // The stored colour reloaded into memory, the mask in memory kept.
  static void reloadUnfiltered(const std::shared_ptr<KPLayer>& layer);
  // The groups of a category (0 levels, 1 gains, 2 hue, saturation and
  // inversion, 3 effect, 4 blur, 5 curves), or all without one; the stack
  // and the layer's attributes are saved.
  static void resetGroups(const std::shared_ptr<KPLayer>& layer, std::optional<int> category);
  // One filter step from `before` to the layer's attributes, when the
  // filters differ; true when one was recorded.
  static bool recordChange(const std::shared_ptr<KPLayer>& layer, const plat::Value& before);
};
