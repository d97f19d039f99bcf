#pragma once

// The plain coloured stand-in the lists use for an item without a
// thumbnail: 12 points on its longer side, shaped by the item's aspect
// ratio (width over height).

#include <memory>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

class oZImage;

class oZListPlaceholderImage {
 public:
  static constexpr int kSide = 12;
  // Null (and a log line) for an aspect ratio that gives no pixels.
  static std::shared_ptr<oZImage> make(const plat::graphics::Color& color, float aspect);
  // A new placeholder kept in `kept` (the list holds its pixels until the
  // next cleanup), as a platform image; the empty image when none is made.
  static plat::graphics::Image keptPlaceholder(const plat::graphics::Color& color, float aspect,
                                               std::vector<std::shared_ptr<oZImage>>& kept);
};
