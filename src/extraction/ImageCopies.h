#pragma once

// Small image helpers shared by the automatic masks.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/graphics/Geometry.h"

class KPMetalImage;
class oZImage;

// A new GPU image of `size` holding `source` stretched over it, after the
// copy has completed; null when it cannot be made.
std::shared_ptr<KPMetalImage> scaledCopyOfImage(const std::shared_ptr<KPMetalImage>& source, plat::Size size);
// The RGBA bytes of a CPU image, rows from the top.
std::span<const uint8_t> rgbaBytesOf(const oZImage& image);
