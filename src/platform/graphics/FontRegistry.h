#pragma once

// The process's font catalogue on top of fontconfig: the system's fonts plus
// folders the application adds (its resources/fonts at start). Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Font.h"

namespace plat::graphics {

class FontRegistry {
 public:
  // Makes every font file in the folder available by name. False (and a log
  // line) when the folder is missing or fontconfig refuses it.
  static bool addFontsFolder(const std::filesystem::path& folder);
  // Adds "fonts" under the resources folder (the application's start step).
  static bool addResourceFonts(const std::filesystem::path& resourcesFolder);

  static std::optional<FontFace> faceForPostScriptName(std::string_view name);
  static std::optional<FontFace> faceForFamily(std::string_view family, std::string_view style);
  // fontconfig's choice for a family (always some face when any font exists).
  static std::optional<FontFace> bestFaceForFamily(std::string_view family, bool bold);
  // The families with a face that draws text, sorted, each once. A face
  // draws text when it holds the Latin letters and digits: symbol, dingbat
  // and CJK-only fonts map none of them and would leave a text blank.
  static std::vector<std::string> textFamilyNames();
  // The PostScript names of a family's installed faces that draw text,
  // sorted, each once.
  static std::vector<std::string> faceNamesOfFamily(std::string_view family);
  // Reads a face from a font file directly.
  static std::optional<FontFace> faceInFile(const std::filesystem::path& file, int index);

  // Changes each time fonts are added, so that layout engines can refresh
  // their caches.
  static unsigned generation();
};

}  // namespace plat::graphics
