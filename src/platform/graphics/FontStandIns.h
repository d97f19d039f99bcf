#pragma once

// The open fonts that stand in for typefaces the editor names but that are
// not free to ship (interface fonts, classic system fonts, the custom font
// list). The stand-ins are in resources/fonts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::graphics {

struct FontStandIn {
  std::string_view name;            // the name the editor asks for
  std::string_view postScriptName;  // the stand-in that is shipped
};

// The stand-in's PostScript name for a name, if the table has one.
std::optional<std::string> standInForFontName(std::string_view name);
const std::vector<FontStandIn>& fontStandIns();
// The custom font names offered to users, in their listed order.
const std::vector<std::string>& customFontNames();

}  // namespace plat::graphics
