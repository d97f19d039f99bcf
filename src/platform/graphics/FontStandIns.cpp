#include "platform/graphics/FontStandIns.h"

#include <algorithm>

namespace plat::graphics {

namespace {

// Stand-in faces shipped in resources/fonts.
constexpr std::string_view kSans = "OpenSans";
// These values must equal the PostScript names inside the font files, capitals included, because
// FontRegistry::faceForPostScriptName turns down a face whose name differs at all.
// OpenSans-BoldItalic also leads here, keeping its weight and losing its slant.
constexpr std::string_view kSansBold = "OpenSans-Bold";
// Shared by the light and medium italics, which therefore look alike.
constexpr std::string_view kSansItalic = "OpenSans-Italic";
// Takes Poppins-Light as well as Avenir, Avenir-Book and Avenir-Roman, so those lighter and plain
// names all come out in the regular weight.
constexpr std::string_view kGeometric = "Poppins-Regular";
// A middle step that keeps Avenir-Medium apart from Avenir-Book, which gets the regular face, and
// Avenir-Heavy, which gets the bold.
constexpr std::string_view kGeometricMedium = "Poppins-Medium";
// The heaviest geometric face in the table, so Avenir-Heavy and Avenir-Black give the same result.
constexpr std::string_view kGeometricBold = "Poppins-Bold";
// Poppins-LightItalic, Poppins-MediumItalic and Poppins-BoldItalic share this face: the slant is
// kept and the weight is lost, the reverse of OpenSans-BoldItalic.
constexpr std::string_view kGeometricItalic = "Poppins-Italic";
// Serves Verdana alone, so changing it affects no other name.
constexpr std::string_view kHumanist = "DejaVuSans";
constexpr std::string_view kHumanistBold = "DejaVuSans-Bold";
// Arial, ArialMT and Helvetica all resolve here, so text set in them measures the same when none
// of the three is installed.
constexpr std::string_view kArial = "LiberationSans";
constexpr std::string_view kArialBold = "LiberationSans-Bold";
constexpr std::string_view kTimesItalic = "LiberationSerif-Italic";
constexpr std::string_view kMonoBold = "LiberationMono-Bold";
// The shorter ComicNeue is a key in the table that leads to this name.
constexpr std::string_view kComic = "ComicNeue-Regular";
constexpr std::string_view kScript = "DancingScript-Bold";

}  // namespace

const std::vector<FontStandIn>& fontStandIns() {
  // Built on the first call, once even if several threads arrive together. The entries hold string
  // views, which stay valid because they point at string literals; a view of a temporary string
  // would dangle.
  static const std::vector<FontStandIn> table{
      // Interface and classic fonts.
      {"Poppins-Light", kGeometric},
      {"Poppins-LightItalic", kGeometricItalic},
      {"Poppins-MediumItalic", kGeometricItalic},
      {"Poppins-BoldItalic", kGeometricItalic},
      {"OpenSans-Regular", kSans},
      {"OpenSans-Light", kSans},
      {"OpenSans-LightItalic", kSansItalic},
      {"OpenSans-Medium", kSans},
      {"OpenSans-MediumItalic", kSansItalic},
      {"OpenSans-BoldItalic", kSansBold},
      {"Verdana", kHumanist},
      {"Verdana-Bold", kHumanistBold},
      {"Avenir", kGeometric},
      {"Avenir-Book", kGeometric},
      {"Avenir-Roman", kGeometric},
      {"Avenir-Medium", kGeometricMedium},
      {"Avenir-Heavy", kGeometricBold},
      {"Avenir-Black", kGeometricBold},
      {"Arial", kArial},
      {"ArialMT", kArial},
      {"Arial-BoldMT", kArialBold},
      {"Courier", kMonoBold},
      {"Courier-Bold", kMonoBold},
      {"Times", kTimesItalic},
      {"TimesNewRomanPS-ItalicMT", kTimesItalic},
      {"Helvetica", kArial},
      {"Helvetica-Bold", kArialBold},
      // The custom font list, grouped by the look each font has.
      {"Abibas", kGeometricBold},
      {"Chomsky", kTimesItalic},
      {"Autobahn", kGeometricBold},
      {"Archicoco", kGeometricMedium},
      {"ArchitectsDaughter", kComic},
      {"BagnardSans", kSansBold},
      {"BananaBrick", kGeometricBold},
      {"Beon-Regular", kGeometric},
      {"Binz", kGeometricMedium},
      {"Blink", kGeometric},
      {"Blink3D", kGeometricBold},
      {"Blocus-Regular", kGeometricBold},
      {"Boeticher-Regular", kTimesItalic},
      {"Brush Lettering One", kScript},
      {"CarpatheRegular", kSans},
      {"CarpatheBold", kSansBold},
      {"ComicNeue", kComic},
      {"!CRASSROOTSAlt-REG", kComic},
      {"Cubellan", kGeometricMedium},
      {"dpuntillasC-lace", kScript},
      {"DancingScript-Bold", kScript},
      {"GrandHotel-Regular", kScript},
      {"HelvetiaVerbundene", kScript},
      {"KaushanScript-Regular", kScript},
      {"Pecita", kScript},
      {"GreatVibes-Regular", kScript},
      {"Strato-linked", kGeometric},
      {"DouarOutline", kGeometricBold},
      {"DrukaatieBurti-Regular", kComic},
      {"GFSEustace-Regular", kTimesItalic},
      {"GNUTypeWriter", kMonoBold},
      {"GranaPadano", kSansBold},
      {"HiLo-Deco", kGeometricBold},
      {"Intuitive", kSans},
      {"Trocchi-Bold-Oblique-Stencil", kSansBold},
      {"Jellee-Roman", kGeometricBold},
      {"Laverick-Bold", kSansBold},
      {"Megrim", kGeometric},
      {"mnicmp-Bold", kGeometricBold},
      {"mnicmpStar-Regular", kGeometric},
      {"ModernAntiqua", kTimesItalic},
      {"NaziTypewriter", kMonoBold},
      {"Oswald-Stencbab", kArialBold},
      {"Ouroboros-Regular", kGeometric},
      {"Oxanium-Medium", kGeometricMedium},
      {"Oxanium-Bold", kGeometricBold},
      {"PreCursive_OFL", kScript},
      {"PugsleyUpright", kComic},
      {"RedkostComic", kComic},
      {"Savate-", kArialBold},
      {"Sniglet-Regular", kComic},
      {"SomeTimeLater", kComic},
      {"SquareGrotesk-Regular", kGeometric},
      {"SquareGrotesk-Black", kGeometricBold},
      {"StandardGraf-Regular", kComic},
      {"Stanislav", kSansBold},
      {"TattooU", kScript},
      {"TecnicoGrueso", kMonoBold},
      {"Unvoll", kGeometric},
  };
  return table;
}

// Kept apart from the table because the table also holds interface and classic names, such as
// Verdana, that are not in this list. Spelling counts down to the final hyphen of Savate-, since
// the same text is the key for the lookup.
const std::vector<std::string>& customFontNames() {
  static const std::vector<std::string> names{"Abibas",
                                              "Chomsky",
                                              "Autobahn",
                                              "Archicoco",
                                              "ArchitectsDaughter",
                                              "BagnardSans",
                                              "BananaBrick",
                                              "Beon-Regular",
                                              "Binz",
                                              "Blink",
                                              "Blink3D",
                                              "Blocus-Regular",
                                              "Boeticher-Regular",
                                              "Brush Lettering One",
                                              "CarpatheRegular",
                                              "CarpatheBold",
                                              "ComicNeue",
                                              "!CRASSROOTSAlt-REG",
                                              "Cubellan",
                                              "dpuntillasC-lace",
                                              "DancingScript-Bold",
                                              "GrandHotel-Regular",
                                              "HelvetiaVerbundene",
                                              "KaushanScript-Regular",
                                              "Pecita",
                                              "GreatVibes-Regular",
                                              "Strato-linked",
                                              "DouarOutline",
                                              "DrukaatieBurti-Regular",
                                              "GFSEustace-Regular",
                                              "GNUTypeWriter",
                                              "GranaPadano",
                                              "HiLo-Deco",
                                              "Intuitive",
                                              "Trocchi-Bold-Oblique-Stencil",
                                              "Jellee-Roman",
                                              "Laverick-Bold",
                                              "Megrim",
                                              "mnicmp-Bold",
                                              "mnicmpStar-Regular",
                                              "ModernAntiqua",
                                              "NaziTypewriter",
                                              "Oswald-Stencbab",
                                              "Ouroboros-Regular",
                                              "Oxanium-Medium",
                                              "Oxanium-Bold",
                                              "PreCursive_OFL",
                                              "PugsleyUpright",
                                              "RedkostComic",
                                              "Savate-",
                                              "Sniglet-Regular",
                                              "SomeTimeLater",
                                              "SquareGrotesk-Regular",
                                              "SquareGrotesk-Black",
                                              "StandardGraf-Regular",
                                              "Stanislav",
                                              "TattooU",
                                              "TecnicoGrueso",
                                              "Unvoll"};
  return names;
}

// The comparison is exact: Avenir-Book gives Poppins-Regular, while avenir-book gives nothing.
std::optional<std::string> standInForFontName(std::string_view name) {
  const auto& table = fontStandIns();
  // The scan stops at the first match, so a second entry with the same name would have no effect.
  const auto it =
      std::find_if(table.begin(), table.end(), [&](const FontStandIn& s) { return s.name == name; });
  if (it == table.end()) return std::nullopt;
  return std::string(it->postScriptName);
}

}  // namespace plat::graphics
