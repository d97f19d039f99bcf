/*
 * Makes small one-colour images shaped by an aspect ratio, and can add each to a list of the
 * caller's that keeps its pixels alive.
 */
#include "uikit/oZListPlaceholderImage.h"

#include <cmath>

#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "platform/foundation/Log.h"

std::shared_ptr<oZImage> oZListPlaceholderImage::make(const plat::graphics::Color& color, float aspect) {
  // The longer side gets kSide: aspect 2 gives 12 by 6, aspect 0.5 gives 6 by 12.
  const float width = aspect > 1 ? float(kSide) : float(kSide) * aspect;
  const float height = aspect > 1 ? float(kSide) / aspect : float(kSide);
  // Written as a negated test so that a NaN aspect, which fails every comparison, is refused too.
  // An aspect of 0.05 gives a width of 0.6 and is refused as well.
  if (!(width >= 1 && height >= 1)) {
    plat::logWarning("oZListPlaceholderImage: aspect ratio {} gives a {} by {} placeholder", aspect, width,
                     height);
    return nullptr;
  }
  auto image = std::make_shared<oZImage>(int(width), int(height));
  oZRGBAColor fill;
  oZRGBAFromColor(fill, color);
  image->fillWithColor(fill);
  return image;
}

plat::graphics::Image oZListPlaceholderImage::keptPlaceholder(const plat::graphics::Color& color,
                                                              float aspect,
                                                              std::vector<std::shared_ptr<oZImage>>& kept) {
  auto placeholder = make(color, aspect);
  if (!placeholder) return {};
  // A failed make has returned by now, so no null enters the list.
  kept.push_back(placeholder);
  return *placeholder->getUIImage();
}
