#pragma once

// A shape item kept on a layer until it is merged into the pixels (held in the
// layer's "shapeData" attribute, in its JSON form). What the document needs
// of it so far is reading an item from a project file, its drawing scale and
// the drawing of a layer's items over its image, which the shape renderer
// installs; until it does, a layer's shapes are left undrawn (logged).

#include <functional>

#include "platform/foundation/Value.h"
#include "platform/graphics/Forward.h"

class KPLayer;

class KPShapeData {
 public:
  // With `standAlone` the stored image is reloaded first and the half-size
  // copy and thumbnail rebuilt after; without it the items are drawn over
  // the current image and the caller does the rest.
  using LayerRenderer = std::function<void(KPLayer& layer, bool standAlone)>;

  // Takes the known keys of a project file's shape object, each checked for
  // type and range. False (logged, item unchanged) when the object is no
  // dictionary or a present key is wrong: such an item must be dropped.
  bool updateWithJSONData(const plat::Value& data);
  // The item's JSON shape object.
  const plat::Value& getData() const { return data_; }
  // Drawing scale factor; 0 when the item has none.
  double scale() const;
  void setScale(double scale);

  // Nothing for a layer without shape items.
  static void renderLayerShapeStandAlone(KPLayer& layer, bool standAlone);
  // Null removes the renderer.
  static void setLayerRenderer(LayerRenderer renderer);

  // Draws one item (its JSON object) on a context already flipped to image
  // rows; `onBuffer` says the context is a layer's pixels rather than the
  // screen. The shape renderer installs the drawer; until it does, the item
  // is left undrawn (logged).
  using ItemDrawer =
      std::function<void(const plat::Value& item, plat::graphics::GraphicsContext& context, bool onBuffer)>;
  static void applyShapeOnContextOnBuffer(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                          bool onBuffer);
  // Null removes the drawer.
  static void setItemDrawer(ItemDrawer drawer);

 private:
  plat::Value data_ = plat::Value::dictionary();
};
