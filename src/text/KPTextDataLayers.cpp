// A layer's texts: drawn over its image in memory, merged into its pixels.

#include <algorithm>

#include "core/Atomic.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "text/KPTextData.h"

namespace {

Atomic<KPTextData::LayerRenderer>& installedRenderer() {
  static Atomic<KPTextData::LayerRenderer> renderer;
  return renderer;
}

Atomic<KPTextData::ItemDrawer>& installedDrawer() {
  static Atomic<KPTextData::ItemDrawer> drawer;
  return drawer;
}

// Lays the premultiplied overlay over the straight colour of the pixels by
// the overlay's coverage; the pixels' alpha is left as it is.
void compositeKeepingAlpha(std::span<const uint8_t> overlay, int overlayStride, oZImage& pixels) {
  uint8_t* rgba = pixels.pixelArray();
  const size_t width = static_cast<size_t>(pixels.width());
  for (int y = 0; y < pixels.height(); ++y) {
    const uint8_t* over = overlay.data() + size_t(y) * size_t(overlayStride);
    uint8_t* row = rgba + size_t(y) * width * 4;
    for (size_t x = 0; x < width; ++x, over += 4, row += 4) {
      const unsigned coverage = over[3];
      if (coverage == 0) continue;
      const unsigned rest = 255 - coverage;
      for (int c = 0; c < 3; ++c)
        row[c] = uint8_t(std::min(255U, (over[c] * 255U + row[c] * rest + 127) / 255));
    }
  }
  pixels.forceDirty();
}

// The texts drawn over the pixels, each through the installed drawer.
void drawItemsOverPixels(const plat::Value& items, oZImage& pixels) {
  const int width = pixels.width();
  const int height = pixels.height();
  auto overlay = plat::graphics::BitmapContext::create(
      width, height,
      {.kind = plat::graphics::BitmapKind::PremultipliedLast, .origin = plat::graphics::Origin::BottomLeft});
  if (!overlay) {
    plat::logError("No overlay of {}x{} to draw a layer's texts on; they stay undrawn", width, height);
    return;
  }
  {
    plat::graphics::GraphicsContext::StateSaver saver(*overlay);
    overlay->scaleBy(1, -1);
    overlay->translateBy(0, -height);
    for (const auto& item : *items.getArray()) KPTextData::applyTextOnContextOnBuffer(item, *overlay, true);
  }
  compositeKeepingAlpha(overlay->data(), overlay->bytesPerRow(), pixels);
}

// Into the layer's own image, which others may hold, when the sizes agree.
void storePixels(KPLayer& layer, KPMetalImage& image, const oZImage& pixels) {
  if (image.size() == plat::Size{double(pixels.width()), double(pixels.height())})
    image.updateTexture(pixels);
  else
    layer.adoptPixels(pixels);
}

}  // namespace

void KPTextData::drawTextItemsOnLayer(KPLayer& layer) {
  const auto items = layer.textData();
  const auto image = layer.image();
  if (!items || items->size() == 0 || !image) return;
  const auto pixels = image->getPixelRepresentation();
  if (!pixels) {
    plat::logError("Layer {} gives no pixels to draw its texts on", layer.layerID());
    return;
  }
  drawItemsOverPixels(*items, *pixels);
  storePixels(layer, *image, *pixels);
}

void KPTextData::renderLayerTextBuiltIn(KPLayer& layer, bool standAlone) {
  const auto items = layer.textData();
  const auto image = layer.image();
  if (!items || items->size() == 0 || !image) return;
  auto pixels = image->getPixelRepresentation();
  if (standAlone) {
    // The stored colours come back under the alpha the layer has in memory.
    const auto stored = layer.getImagePathForRead();
    auto reloaded = stored ? KPLayer::storedColourUnderAlpha(*stored, pixels) : nullptr;
    if (reloaded)
      pixels = std::move(reloaded);
    else
      plat::logWarning("Layer {} has no stored image to redraw its texts over; drawn over its image",
                       layer.layerID());
  }
  if (!pixels) {
    plat::logError("Layer {} gives no pixels to draw its texts on", layer.layerID());
    return;
  }
  drawItemsOverPixels(*items, *pixels);
  storePixels(layer, *image, *pixels);
  if (!standAlone) return;
  layer.drawCompletedOnLayer();
  layer.updateThumbnailImageAndWait(true);
}

void KPTextData::mergeText(KPLayer& layer) {
  const auto data = oZAppData::getAppData();
  layer.setEditSequence(layer.editSequence() + 1);
  layer.disposeImageAndMask();
  layer.serializeLayerImage();
  layer.drawCompletedOnLayer();
  layer.updateThumbnailImageAndWait(true);
  layer.setShadowSourceModified(true);
  layer.serializeLayerMask();
  data->resetMaskHistory();
  const plat::Value kept = layer.attributes();
  data->resetSavedFilter(layer);
  layer.setTextData(std::nullopt);
  layer.serializeAttributes();
  if (const auto stack = data->getLayerStack()) stack->serialize();
  if (const auto history = data->history())
    history->addAction(std::make_shared<KPActionImageEditFilter>(layer, kept, layer.blendInfo(),
                                                                 layer.blendInfo(), L("Merge Text")));
}

void KPTextData::confirmMergeText(std::function<void(int)> completion) {
  namespace ui = plat::ui;
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->hasText()) {
    if (completion) completion(0);
    return;
  }
  const auto answer = [completion](int value) {
    if (completion) completion(value);
  };
  auto alert = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Merge Text"), L("This layer has text. Do you want to merge down the text?"),
      ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::actionWithTitleStyleHandler(
      L("Yes, merge it."), ui::AlertActionStyle::Default, [layer, answer](ui::AlertAction&) {
        mergeText(*layer);
        answer(2);
      }));
  alert->addAction(ui::AlertAction::actionWithTitleStyleHandler(
      L("Delete the text"), ui::AlertActionStyle::Default, [answer](ui::AlertAction&) { answer(3); }));
  alert->addAction(ui::AlertAction::actionWithTitleStyleHandler(L("Cancel"), ui::AlertActionStyle::Cancel,
                                                                [answer](ui::AlertAction&) { answer(1); }));
  if (const auto top = ui::ViewController::topMostController()) {
    top->presentViewControllerAnimatedCompletion(alert, true);
  } else {
    plat::logError("No screen to ask about merging the texts on");
    answer(1);
  }
}

// ---- hooks

void KPTextData::renderLayerTextStandAlone(KPLayer& layer, bool standAlone) {
  if (!layer.hasText()) return;
  const LayerRenderer renderer = installedRenderer().get();
  if (renderer)
    renderer(layer, standAlone);
  else
    renderLayerTextBuiltIn(layer, standAlone);
}

void KPTextData::setLayerRenderer(LayerRenderer renderer) {
  installedRenderer().set(std::move(renderer));
}

void KPTextData::applyTextOnContextOnBuffer(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                            bool onBuffer) {
  const ItemDrawer drawer = installedDrawer().get();
  if (drawer)
    drawer(item, context, onBuffer);
  else
    drawItemBuiltIn(item, context, onBuffer);
}

void KPTextData::setItemDrawer(ItemDrawer drawer) {
  installedDrawer().set(std::move(drawer));
}

void KPTextData::drawItemBuiltIn(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                 bool onBuffer) {
  const auto text = fromData(item);
  if (!text) {
    plat::logWarning("A damaged text item stays undrawn");
    return;
  }
  applyTextOnContextOnBuffer(*text, context, onBuffer);
}
