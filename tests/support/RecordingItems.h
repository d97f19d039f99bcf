#pragma once

// Stand-ins for the text and shape renderers' item drawing: each installed
// drawer records the items it is asked to draw (with the on-buffer flag and
// the kind) and paints a 2 × 2 square of the item's "rgb" colour (three
// 0..255 numbers) at its "x", "y" pair, in the context's user space, so that
// tests can see where and in which order items landed. Removed again when
// the object goes.

#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/GraphicsContext.h"
#include "shapes/KPShapeData.h"
#include "text/KPTextData.h"

namespace testsupport {

struct RecordingItems {
  struct Call {
    std::string kind;
    plat::Value item;
    bool onBuffer = false;
  };

  RecordingItems() {
    KPTextData::setItemDrawer([this](const plat::Value& item, plat::graphics::GraphicsContext& context,
                                     bool onBuffer) { draw("text", item, context, onBuffer); });
    KPShapeData::setItemDrawer([this](const plat::Value& item, plat::graphics::GraphicsContext& context,
                                      bool onBuffer) { draw("shape", item, context, onBuffer); });
  }
  ~RecordingItems() {
    KPTextData::setItemDrawer(nullptr);
    KPShapeData::setItemDrawer(nullptr);
  }
  RecordingItems(const RecordingItems&) = delete;
  RecordingItems& operator=(const RecordingItems&) = delete;

  // An item for the drawer: a square of this colour at (x, y).
  static plat::Value item(double x, double y, int red, int green, int blue) {
    return plat::Value::dictionary(
        {{"x", x}, {"y", y}, {"rgb", plat::Value::array({int64_t{red}, int64_t{green}, int64_t{blue}})}});
  }

  std::vector<Call> calls;

 private:
  void draw(const std::string& kind, const plat::Value& item, plat::graphics::GraphicsContext& context,
            bool onBuffer) {
    calls.push_back({kind, item, onBuffer});
    const plat::Value& rgb = item["rgb"];
    context.setFillColor(
        plat::graphics::Color{rgb[0].asDouble() / 255, rgb[1].asDouble() / 255, rgb[2].asDouble() / 255, 1});
    context.fillRect(plat::Rect{item["x"].asDouble(), item["y"].asDouble(), 2, 2});
  }
};

}  // namespace testsupport
