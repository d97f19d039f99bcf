#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat::graphics {

// The lines of a UTF-8 text, breaks dropped. Every kind of line break ends a
// line: LF, CR, CR LF (one break), NEL (U+0085), LINE SEPARATOR (U+2028) and
// PARAGRAPH SEPARATOR (U+2029). A break at the very end opens no extra line;
// an empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace plat::graphics
