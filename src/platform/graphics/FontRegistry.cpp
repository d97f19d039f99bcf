/*
 * Answers font queries by building a fontconfig pattern, running it against the current
 * configuration and copying the result into plain FontFace values or names. Exact lookups go
 * through listFirst, which picks one face in a repeatable order; bestFaceForFamily lets fontconfig
 * choose the nearest face instead. The name lists use a pattern that only faces with Latin letters
 * and digits satisfy. Folders added by addFontsFolder join the same configuration, so later
 * queries see them, and each success raises the generation number.
 */
#include "platform/graphics/FontRegistry.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/foundation/Log.h"

namespace plat::graphics {

namespace {

// Atomic, so generation() can read it without taking the mutex.
std::atomic<unsigned> gGeneration{0};
// Held while a folder is added, so two threads cannot initialise or extend the configuration at
// the same time.
std::mutex gConfigMutex;

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
// Only for sets created here. A set read out of a pattern still belongs to that pattern and must
// not be destroyed.
struct CharSetDeleter {
  void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// Takes the first value, which for a family with several names is the one listed first. The text
// belongs to the pattern, so it is copied before the pattern goes away; a missing value gives an
// empty string.
std::string stringOf(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// The fallback also covers a value of another type, such as the weight range of a variable font.
int intOf(FcPattern* pattern, const char* object, int fallback) {
  int value = 0;
  return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// Only the file is required, since without it FreeType has nothing to open. The other properties
// fall back to empty strings, index 0 or fontconfig's regular values.
std::optional<FontFace> faceOf(FcPattern* pattern) {
  FontFace face;
  face.file = stringOf(pattern, FC_FILE);
  if (face.file.empty()) return std::nullopt;
  face.postScriptName = stringOf(pattern, FC_POSTSCRIPT_NAME);
  face.family = stringOf(pattern, FC_FAMILY);
  face.style = stringOf(pattern, FC_STYLE);
  face.index = intOf(pattern, FC_INDEX, 0);
  face.weight = intOf(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  face.slant = intOf(pattern, FC_SLANT, FC_SLANT_ROMAN);
  face.width = intOf(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  return face;
}

// The characters a face must hold to draw text: the Latin letters and digits.
const FcCharSet* textCharacters() {
  // Built once, on the first call, and kept for the life of the process: 10 digits and 2 x 26
  // letters make 62 characters.
  static const std::unique_ptr<FcCharSet, CharSetDeleter> needed = [] {
    std::unique_ptr<FcCharSet, CharSetDeleter> set(FcCharSetCreate());
    for (const auto& [first, last] : {std::pair{U'0', U'9'}, std::pair{U'A', U'Z'}, std::pair{U'a', U'z'}})
      for (char32_t c = first; c <= last; ++c) FcCharSetAddChar(set.get(), c);
    return set;
  }();
  return needed.get();
}

// The set in held is borrowed from the pattern, so it is not freed. A face listed without a
// character set counts as not drawing text.
bool drawsText(FcPattern* face) {
  FcCharSet* held = nullptr;
  return FcPatternGetCharSet(face, FC_CHARSET, 0, &held) == FcResultMatch &&
         FcCharSetIsSubset(textCharacters(), held);
}

// A pattern that lists only the faces that draw text.
PatternPtr textFacesPattern() {
  PatternPtr pattern(FcPatternCreate());
  // When listing, fontconfig accepts a face whose character set contains the pattern's set, so
  // this one property does the filtering.
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, textCharacters());
  return pattern;
}

// The faces of the list's pattern with the objects named.
FontSetPtr listFaces(FcPattern* pattern, FcObjectSet* objects) {
  // A null configuration means the current one, the same that addFontsFolder extends.
  return FontSetPtr(FcFontList(nullptr, pattern, objects));
}

// The first installed face matching every property of the pattern exactly.
// One name can stand for several files (a Type 1 and an OpenType form of a
// font): a file whose face draws text comes before one that does not, so a
// name the font lists offer resolves to a face that draws.
std::optional<FontFace> listFirst(FcPattern* pattern) {
  // Listed faces carry only the properties named here. Each one that faceOf or drawsText reads
  // must be in this list, or it would quietly take its fallback; the final nullptr ends the
  // arguments.
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT,
                       FC_WIDTH, FC_CHARSET, nullptr));
  const auto fonts = listFaces(pattern, objects.get());
  if (!fonts) return std::nullopt;
  // In a stable order (the list order is not).
  std::optional<FontFace> best;
  bool bestDrawsText = false;
  for (int i = 0; i < fonts->nfont; ++i) {
    auto face = faceOf(fonts->fonts[i]);
    if (!face) continue;
    const bool draws = drawsText(fonts->fonts[i]);
    // False sorts before true, so faces that draw text win and the file path settles the rest. A
    // drawing face in b.otf, {false, b.otf}, beats a non-drawing one in a.pfb, {true, a.pfb}.
    if (!best || std::pair{!draws, face->file} < std::pair{!bestDrawsText, best->file}) {
      best = std::move(face);
      bestDrawsText = draws;
    }
  }
  return best;
}

}  // namespace

bool FontRegistry::addFontsFolder(const std::filesystem::path& folder) {
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    logError("FontRegistry: no fonts folder at {}", folder.string());
    return false;
  }
  std::lock_guard lock(gConfigMutex);
  // FcInit does nothing when fontconfig is already initialised, so it can run for every folder.
  if (!FcInit() ||
      !FcConfigAppFontAddDir(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(folder.c_str()))) {
    logError("FontRegistry: fontconfig refused {}", folder.string());
    return false;
  }
  // Raised only after the fonts are in, so a reader that sees the new number can already find
  // them.
  ++gGeneration;
  return true;
}

bool FontRegistry::addResourceFonts(const std::filesystem::path& resourcesFolder) {
  return addFontsFolder(resourcesFolder / "fonts");
}

std::optional<FontFace> FontRegistry::faceForPostScriptName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  PatternPtr pattern(FcPatternCreate());
  // A string_view need not end in a null character, which fontconfig's strings require.
  const std::string value(name);
  FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(value.c_str()));
  auto face = listFirst(pattern.get());
  // fontconfig compares names ignoring case and spaces; PostScript names are exact.
  if (face && face->postScriptName != value) return std::nullopt;
  return face;
}

std::optional<FontFace> FontRegistry::faceForFamily(std::string_view family, std::string_view style) {
  if (family.empty()) return std::nullopt;
  PatternPtr pattern(FcPatternCreate());
  const std::string familyValue(family), styleValue(style);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familyValue.c_str()));
  // Without a style, every face of the family matches and listFirst's order decides.
  if (!styleValue.empty())
    FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(styleValue.c_str()));
  return listFirst(pattern.get());
}

std::vector<std::string> FontRegistry::textFamilyNames() {
  const auto pattern = textFacesPattern();
  // The family alone is enough here: the character set filter works on the installed fonts, not on
  // the properties returned.
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  const auto fonts = listFaces(pattern.get(), objects.get());
  // The set sorts the names and drops repeats, as many faces can share one family.
  std::set<std::string> names;
  for (int i = 0; fonts && i < fonts->nfont; ++i)
    if (auto family = stringOf(fonts->fonts[i], FC_FAMILY); !family.empty()) names.insert(std::move(family));
  return {names.begin(), names.end()};
}

std::vector<std::string> FontRegistry::faceNamesOfFamily(std::string_view family) {
  if (family.empty()) return {};
  const auto pattern = textFacesPattern();
  const std::string familyValue(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familyValue.c_str()));
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, nullptr));
  const auto fonts = listFaces(pattern.get(), objects.get());
  std::set<std::string> names;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    // fontconfig matches family names loosely; a face belongs to the family
    // it names first.
    if (stringOf(fonts->fonts[i], FC_FAMILY) != familyValue) continue;
    // A face without a PostScript name is left out, since it could not be asked for by name later.
    if (auto name = stringOf(fonts->fonts[i], FC_POSTSCRIPT_NAME); !name.empty())
      names.insert(std::move(name));
  }
  return {names.begin(), names.end()};
}

// Unlike the exact lookups this finds the nearest face, so the family returned can differ from the
// one asked for.
std::optional<FontFace> FontRegistry::bestFaceForFamily(std::string_view family, bool bold) {
  const std::string value(family);
  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(value.c_str())));
  if (!pattern) return std::nullopt;
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch: the first applies the configuration's rules,
  // such as aliases for generic families, and the second fills in what is still unset. The weight
  // goes in earlier so that the rules can see it.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;
  return faceOf(match.get());
}

// Reads the file without adding it to the catalogue, so the face cannot be found by name
// afterwards and the generation stays as it is.
std::optional<FontFace> FontRegistry::faceInFile(const std::filesystem::path& file, int index) {
  // FcFreeTypeQuery requires somewhere to store the number of faces; the value is not used.
  int count = 0;
  PatternPtr pattern(FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), index, nullptr, &count));
  if (!pattern) {
    logError("FontRegistry: {} holds no font face {}", file.string(), index);
    return std::nullopt;
  }
  return faceOf(pattern.get());
}

unsigned FontRegistry::generation() {
  return gGeneration.load();
}

}  // namespace plat::graphics
