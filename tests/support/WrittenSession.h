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
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionLoadVdl.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPMetalImage.h"
#include "platform/imageio/ImageSource.h"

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

// A layer's pixels as its session files give them back, which undo and reopen
// read: the colour as the layer's JPEG colour file decodes, the alpha (stored
// apart, losslessly) as the layer holds it. Empty, with a failure, when the
// layer has no readable colour file of its size.
inline std::vector<Rgba> storedPixelsOf(const KPLayer& layer) {
  const auto path = layer.getImagePathForRead();
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  const auto decoded = source ? source->createImage() : std::nullopt;
  auto pixels = pixelsOf(layer.image());
  const auto colour = decoded ? oZImage::createWithImageDirect(*decoded) : nullptr;
  EXPECT_TRUE(colour && size_t(colour->width()) * size_t(colour->height()) == pixels.size())
      << "the layer has no readable colour file of its size";
  if (!colour || size_t(colour->width()) * size_t(colour->height()) != pixels.size()) return {};
  for (size_t i = 0; i < pixels.size(); ++i) std::copy_n(colour->pixelArray() + i * 4, 3, pixels[i].begin());
  return pixels;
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
