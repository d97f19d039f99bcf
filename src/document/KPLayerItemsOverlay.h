#pragma once

// Drawing a layer's text or shape items over its image in memory, and
// merging them into its stored pixels. Items are drawn into a premultiplied
// overlay of the layer's size, flipped to image rows (y down), which is laid
// over the layer's colour by its coverage: the layer's alpha (its mask)
// stays byte for byte.
//
// The rule all of it keeps: stored pixels never hold items the layer still
// lists, so that every reload draws each item exactly once.
//
// Main thread only.

#include <functional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/Forward.h"

class KPLayer;

class KPLayerItemsOverlay {
 public:
  // Draws one item on a context flipped to image rows.
  using ItemDraw = std::function<void(const plat::Value& item, plat::graphics::GraphicsContext& context)>;

  // One kind of item: the layer's attribute that lists them and their drawer.
  struct Kind {
    const char* key;
    ItemDraw draw;
  };

  // The layer's texts and shapes, each drawn through its installed drawer
  // (KPTextData, KPShapeData).
  static Kind texts();
  static Kind shapes();

  // The items of `kind` drawn over the layer's image as it stands.
  static void drawItemsOnLayer(KPLayer& layer, const Kind& kind);
  // With `standAlone` the stored colour under the alpha the layer has in
  // memory comes back first, and the half-size copy and thumbnail are
  // refreshed after. Nothing for a layer without such items.
  static void renderItems(KPLayer& layer, const Kind& kind, bool standAlone);
  // The items of `merged` become the layer's stored pixels as one undo
  // step named `stepName`; the items of `kept` stay objects: they are left
  // out of the written pixels and drawn again over them in memory, and the
  // step records the attributes without them (its undo keeps them as they
  // are, its redo drops only what was merged).
  static void mergeItems(KPLayer& layer, const Kind& merged, const Kind& kept, const std::string& stepName);
  // An operation that bakes the layer's image (a filter, a crop, a colour
  // match) or replaces it takes its texts and shapes alike: both lists go,
  // so that no reload draws them twice or over a picture they were not
  // placed on. The step recording the old attributes brings them back.
  static void dropItems(KPLayer& layer);

  // The merge question about the current layer's items of `kind`, as an
  // alert on the top-most screen: "Yes, merge it." runs `merge` and answers
  // 2, `deleteTitle` answers 3 (the caller removes the items), "Cancel" 1;
  // without such items 0 at once. The completion runs exactly once.
  struct Question {
    std::string title;
    std::string message;
    std::string deleteTitle;
  };
  static void confirmMerge(const Kind& kind, const Question& question, std::function<void(KPLayer&)> merge,
                           std::function<void(int)> completion);
};
