#pragma once

// A text item kept on a layer until it is merged into the pixels (held in the
// layer's "textData" attribute). What the document needs of it so far is the
// drawing of a layer's items over its image, which the text renderer
// installs; until it does, a layer's text is left undrawn (logged).

#include <functional>

class KPLayer;

class KPTextData {
 public:
  // With `standAlone` the stored image is reloaded first and the half-size
  // copy and thumbnail rebuilt after; without it the items are drawn over
  // the current image and the caller does the rest.
  using LayerRenderer = std::function<void(KPLayer& layer, bool standAlone)>;

  // Nothing for a layer without text items.
  static void renderLayerTextStandAlone(KPLayer& layer, bool standAlone);
  // Null removes the renderer.
  static void setLayerRenderer(LayerRenderer renderer);
};
