/*
 * Finds a face by trying looser and looser sources, then fixes its metrics when the font is built.
 * The lookups ask FontRegistry for a FontFace, and the private constructor opens that face through
 * FreeType and scales its design metrics to the point size. named and its siblings come back empty
 * when nothing fits, while the system font functions end in a font without a face.
 */
#include "platform/graphics/Font.h"

#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/FontStandIns.h"
#include "platform/graphics/FreeTypeFaces.h"

namespace plat::graphics {

namespace {

// The interface font: the shipped stand-in of the interface typeface, or
// whatever fontconfig has for "sans-serif".
constexpr std::string_view kSystemFontName = "OpenSans";
constexpr std::string_view kBoldSystemFontName = "OpenSans-Bold";

// NaN, infinite, zero and negative sizes all become 12.
double validSize(double size) {
  return std::isfinite(size) && size > 0 ? size : 12;
}

}  // namespace

Font::Font(FontFace face, double size) : face_(std::move(face)), size_(validSize(size)) {
  FT_Face ft = freetype::faceFor(face_.file, face_.index);
  // A bitmap-only face can report zero units per em, which the division below could not take. At
  // size 10 the fallback gives 8, 2 and 12.
  if (!ft || ft->units_per_EM == 0) {
    ascent_ = size_ * 0.8;
    descent_ = size_ * 0.2;
    lineHeight_ = size_ * 1.2;
    return;
  }
  unitsPerEm_ = ft->units_per_EM;
  const double unit = size_ / unitsPerEm_;
  ascent_ = ft->ascender * unit;
  descent_ = -ft->descender * unit;
  // With 1000 units per em, ascender 800, descender -200 and height 900, size 10 gives max(9, 10)
  // = 10, so consecutive lines do not overlap.
  lineHeight_ = std::max(ft->height * unit, ascent_ + descent_);
}

std::optional<Font> Font::fromFace(std::optional<FontFace> face, double size) {
  if (!face) return std::nullopt;
  return Font(std::move(*face), size);
}

std::optional<Font> Font::named(std::string_view name, double size) {
  if (auto face = FontRegistry::faceForPostScriptName(name)) return Font(std::move(*face), size);
  if (auto standIn = standInForFontName(name))
    if (auto face = FontRegistry::faceForPostScriptName(*standIn)) return Font(std::move(*face), size);
  return std::nullopt;
}

Font Font::namedOrSystem(std::string_view name, double size) {
  if (auto font = named(name, size)) return *font;
  logDebug("Font: no font named \"{}\", using the system font", name);
  return systemFont(size);
}

std::optional<Font> Font::withFamily(std::string_view family, std::string_view style, double size) {
  return fromFace(FontRegistry::faceForFamily(family, style), size);
}

std::optional<Font> Font::fromFile(const std::filesystem::path& file, double size, int index) {
  auto face = FontRegistry::faceInFile(file, index);
  // FreeType must open the file too, or the font would carry fallback metrics.
  if (!face || !freetype::faceFor(face->file, face->index)) return std::nullopt;
  return Font(std::move(*face), size);
}

Font Font::systemFont(double size) {
  if (auto font = named(kSystemFontName, size)) return *font;
  if (auto face = FontRegistry::bestFaceForFamily("sans-serif", false)) return Font(std::move(*face), size);
  return Font(FontFace{}, size);
}

Font Font::boldSystemFont(double size) {
  if (auto font = named(kBoldSystemFontName, size)) return *font;
  if (auto face = FontRegistry::bestFaceForFamily("sans-serif", true)) return Font(std::move(*face), size);
  return Font(FontFace{}, size);
}

Font Font::withSize(double size) const {
  return Font(face_, size);
}

}  // namespace plat::graphics
