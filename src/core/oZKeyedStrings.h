#pragma once

// Interface texts looked up by key rather than by their English wording:
// the translation table's entry for the key when there is one, else the
// English text this table keeps, else the key itself.

#include <string>
#include <string_view>

std::string oZKeyedString(std::string_view key);
