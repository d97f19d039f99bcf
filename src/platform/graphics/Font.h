#pragma once

// A font face at a size. Faces come from fontconfig (the system's fonts plus
// every folder given to FontRegistry); names the editor uses for fonts that
// are not installed resolve through the stand-in table (FontStandIns.h).
// Metrics are in the same units as the size (points), ascent and descent
// both positive. Fonts are values, usable on any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat::graphics {

struct FontFace {
  std::string postScriptName;
  std::string family;
  std::string style;
  std::filesystem::path file;
  int index = 0;  // face within the file
  // fontconfig's weight, slant and width values, for layout engines.
  int weight = 80;
  int slant = 0;
  int width = 100;
};

class Font {
 public:
  // The face with this PostScript name, or its stand-in; empty when neither
  // is installed.
  static std::optional<Font> named(std::string_view name, double size);
  // named(), falling back to the system font of the same size.
  static Font namedOrSystem(std::string_view name, double size);
  // A face by family and style name ("Bold", "Italic", "Regular", ...).
  static std::optional<Font> withFamily(std::string_view family, std::string_view style, double size);
  // The first face of a font file, even if fontconfig does not know it
  // (pinned fonts in tests); empty when the file is not a font.
  static std::optional<Font> fromFile(const std::filesystem::path& file, double size, int index = 0);
  // The interface font.
  static Font systemFont(double size);
  static Font boldSystemFont(double size);

  const FontFace& face() const { return face_; }
  const std::string& postScriptName() const { return face_.postScriptName; }
  const std::string& familyName() const { return face_.family; }
  double pointSize() const { return size_; }
  Font withSize(double size) const;

  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  // Distance between baselines of consecutive lines.
  double lineHeight() const { return lineHeight_; }
  double unitsPerEm() const { return unitsPerEm_; }

 private:
  Font(FontFace face, double size);
  static std::optional<Font> fromFace(std::optional<FontFace> face, double size);

  FontFace face_;
  double size_ = 0;
  double ascent_ = 0;
  double descent_ = 0;
  double lineHeight_ = 0;
  double unitsPerEm_ = 1000;
};

}  // namespace plat::graphics
