#pragma once

// Interface texts in the user's language: L("English text") answers the
// translation the current table holds for the English text, or the text
// itself. The table starts empty (English). Safe from any thread.

#include <map>
#include <string>
#include <string_view>

std::string L(std::string_view text);

namespace plat {

// Replaces the table: English text to translated text.
void setLocalizationTable(std::map<std::string, std::string, std::less<>> table);

}  // namespace plat
