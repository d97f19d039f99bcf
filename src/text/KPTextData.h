#pragma once

// A text item kept on a layer until it is merged into the pixels (held in the
// layer's "textData" attribute, in its JSON form). What the document needs of
// it so far is reading an item from a project file and the drawing of a
// layer's items over its image, which the text renderer installs; until it
// does, a layer's text is left undrawn (logged).

#include <functional>

#include "platform/foundation/Value.h"
#include "platform/graphics/Forward.h"

class KPLayer;

class KPTextData {
 public:
  // With `standAlone` the stored image is reloaded first and the half-size
  // copy and thumbnail rebuilt after; without it the items are drawn over
  // the current image and the caller does the rest.
  using LayerRenderer = std::function<void(KPLayer& layer, bool standAlone)>;

  // Takes the known keys of a project file's text object, each checked for
  // type and range. False (logged, item unchanged) when the object is no
  // dictionary or a present key is wrong: such an item must be dropped.
  bool updateWithJSONData(const plat::Value& data);
  // The item's JSON text object.
  const plat::Value& getData() const { return data_; }

  // Nothing for a layer without text items.
  static void renderLayerTextStandAlone(KPLayer& layer, bool standAlone);
  // Null removes the renderer.
  static void setLayerRenderer(LayerRenderer renderer);

  // Draws one item (its JSON object) on a context already flipped to image
  // rows; `onBuffer` says the context is a layer's pixels rather than the
  // screen. The text renderer installs the drawer; until it does, the item
  // is left undrawn (logged).
  using ItemDrawer =
      std::function<void(const plat::Value& item, plat::graphics::GraphicsContext& context, bool onBuffer)>;
  static void applyTextOnContextOnBuffer(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                         bool onBuffer);
  // Null removes the drawer.
  static void setItemDrawer(ItemDrawer drawer);

 private:
  plat::Value data_ = plat::Value::dictionary();
};
