#pragma once

// The non-lossy ASCII form of text that other installations write into
// project files: 7-bit characters stand for themselves, except the
// backslash, which is written doubled; U+0080..U+00FF are a backslash and
// three octal digits ("é" is "\351"); every other character is written as
// "\u" and four lowercase hex digits per UTF-16 unit, so characters above
// U+FFFF take a surrogate pair ("\ud83d\ude00"). Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Nothing (and a log line) when the input is not valid UTF-8.
std::optional<std::string> encodeNonLossyASCII(std::string_view utf8);

// Reads the form back into UTF-8. "\\" is one backslash, "\ooo" (000..377)
// one character, "\uXXXX" a UTF-16 unit (either case; a high surrogate must
// be followed by its low one); a backslash that starts none of these is read
// as itself. Characters beyond ASCII written as plain UTF-8 are taken as they
// are. Nothing (and a log line) for invalid UTF-8 or a lone surrogate.
std::optional<std::string> decodeNonLossyASCII(std::string_view text);

}  // namespace plat
