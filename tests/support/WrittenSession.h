#pragma once

// A session opened as the editor opens one, with layers written into it as
// editing leaves them. Opening goes through the session store: its first use
// prunes every session folder it does not know as current, so a folder set
// by hand would vanish under the test at the first history step.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionLoadVdl.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPMetalImage.h"

namespace testsupport {

using Rgba = std::array<uint8_t, 4>;

inline std::shared_ptr<KPMetalImage> paintedImage(int width, int height,
                                                  const std::function<Rgba(int, int)>& pixel) {
  oZImage pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      std::copy(p.begin(), p.end(), pixels.getPixelY(x, y));
    }
  return KPMetalImage::createWithImage(pixels);
}

inline std::vector<Rgba> pixelsOf(const std::shared_ptr<KPMetalImage>& image) {
  const auto cpu = image->getPixelRepresentation();
  std::vector<Rgba> out;
  for (int y = 0; y < cpu->height(); ++y)
    for (int x = 0; x < cpu->width(); ++x) {
      const uint8_t* p = cpu->getPixelY(x, y);
      out.push_back({p[0], p[1], p[2], p[3]});
    }
  return out;
}

inline void openWrittenSession() {
  KPSession::getSession().createNewSession();
}

inline void closeWrittenSession() {
  KPSession::getSession().unsetSession();
}

// Added on top of the editor's stack as its current layer, its image and
// mask files written.
inline std::shared_ptr<KPLayer> addWrittenLayer(std::shared_ptr<KPMetalImage> image,
                                                const oZBlendInfo& placement) {
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  auto layer = KPLayer::initWithTexture(std::move(image));
  layer->setBlendInfo(placement);
  stack.setCurrentLayerIndex(stack.addLayer(layer));
  layer->serialize();
  stack.serialize();
  return layer;
}

// An opened session's history starts with its load step, which changes
// nothing: the first edit can be undone, also after the session is reopened
// from its history file.
inline void startHistory() {
  oZAppData::getAppData()->history()->addAction(std::make_shared<KPActionLoadVdl>());
}

}  // namespace testsupport
