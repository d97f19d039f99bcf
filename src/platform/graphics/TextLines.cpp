/*
 * Cuts UTF-8 text into lines by scanning its bytes: splitLines asks breakLength at each position,
 * and a non-zero answer closes the current line and skips the whole break, so "a\r\n\nb" gives
 * "a", "" and "b".
 */
#include "platform/graphics/TextLines.h"

namespace plat::graphics {

namespace {

// Length in bytes of the line break starting at text[i], 0 when none.
size_t breakLength(std::string_view text, size_t i) {
  // Past the end this reads 0, which matches no break byte, so a cut-off sequence stays ordinary
  // text.
  const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  if (byte(i) == '\n') return 1;
  if (byte(i) == '\r') return byte(i + 1) == '\n' ? 2 : 1;
  if (byte(i) == 0xC2 && byte(i + 1) == 0x85) return 2;  // U+0085
  if (byte(i) == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9))
    return 3;  // U+2028/9
  return 0;
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (const size_t length = breakLength(text, i)) {
      lines.emplace_back(text.substr(start, i - start));
      i += length;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace plat::graphics
