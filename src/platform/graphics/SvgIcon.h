#pragma once

// Vector icons and artwork (SVG) rendered to images at the size and scale
// asked for. The drawing is fitted into the size keeping its aspect ratio
// and centred. Rendering never reaches files or the network beyond the icon
// itself.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace plat::graphics {

class SvgIcon {
 public:
  // An image of size (points) x scale pixels; empty optional (and a log
  // line) when the data is not a usable SVG or the size is not positive.
  static std::optional<Image> render(const std::filesystem::path& file, Size size, double scale = 1);
  static std::optional<Image> render(std::span<const uint8_t> svg, Size size, double scale = 1);
  // The same, used as a template: every pixel takes the tint colour, the
  // icon's alpha is kept.
  static std::optional<Image> renderTemplate(const std::filesystem::path& file, Size size, double scale,
                                             const Color& tint);
  // The size the file declares for itself, if any.
  static std::optional<Size> intrinsicSize(std::span<const uint8_t> svg);
};

}  // namespace plat::graphics
