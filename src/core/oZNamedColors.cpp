/*
 * Turns the colour resource into a map from name to colour on the first lookup and answers later
 * ones from that map. Entries that don't parse are logged and left out, so asking for them ends
 * like asking for an unknown name. If the resource as a whole can't be read, the map stays empty
 * for the rest of the process, since it is built once.
 */
#include "core/oZNamedColors.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

using plat::graphics::Color;

namespace {

// "#RRGGBB" or "#RRGGBBAA".
std::optional<Color> parseHexColor(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  // Alpha starts at 255, so the seven-character form gives an opaque colour.
  std::array<uint8_t, 4> bytes{0, 0, 0, 255};
  for (size_t i = 1, component = 0; i < text.size(); i += 2, ++component) {
    unsigned value = 0;
    // The digit checks are needed because sscanf also accepts a sign or leading space: "+5" would
    // otherwise read as 5.
    if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &value) != 1 ||
        !std::isxdigit(static_cast<unsigned char>(text[i])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
      return std::nullopt;
    }
    bytes[component] = static_cast<uint8_t>(value);
  }
  return Color::fromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

const std::map<std::string, Color, std::less<>>& namedColors() {
  static const std::map<std::string, Color, std::less<>> colors = [] {
    std::map<std::string, Color, std::less<>> result;
    const auto path = plat::Bundle::pathForResource("colors", "json");
    const auto text = path ? plat::FileUtils::readText(*path) : std::nullopt;
    const auto json = text ? plat::Json::parse(*text) : std::nullopt;
    if (!json || !json->isDictionary()) {
      plat::logError("Unexpected error : the named colours (colors.json) cannot be read");
      return result;
    }
    for (const auto& [name, value] : *json->getDictionary()) {
      const auto color = parseHexColor(value.asString());
      if (color) {
        result[name] = *color;
      } else {
        plat::logError("Unexpected error : named colour \"{}\" is not #RRGGBB or #RRGGBBAA", name);
      }
    }
    return result;
  }();
  return colors;
}

}  // namespace

std::optional<Color> oZNamedColor(std::string_view name) {
  const auto& colors = namedColors();
  // std::less<> lets find() compare a string_view directly, without building a std::string.
  const auto found = colors.find(name);
  if (found != colors.end()) return found->second;
  plat::logError("Unexpected error : no named colour \"{}\"", name);
  return std::nullopt;
}
