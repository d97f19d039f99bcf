/*
 * Converts UTF-8 text to a 7-bit escaped form and back. Encoding takes one code point at a time
 * and picks its escape by size; decoding sends each backslash to the escape reader and copies
 * other characters through after checking them. Both directions share the UTF-8 reader, and both
 * move a byte position that stays on the offending byte after a failure, so the log line can name
 * it.
 */
#include "platform/foundation/NonLossyASCII.h"

#include <cstdint>
#include <string>

#include "platform/foundation/Log.h"

namespace plat {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// The code point starting at `at` (advanced past it); nothing for a
// malformed, overlong or surrogate sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  int length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes would be read.
  if (at + size_t(length) > text.size()) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + size_t(i)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // Indexed by sequence length: the smallest code point that needs that many bytes. The bytes C0
  // 80 give 0, below 0x80, so this overlong NUL is refused.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > kMaxCodePoint || isSurrogate(c)) return std::nullopt;
  at += size_t(length);
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

void appendUnit(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 unit of "\uXXXX" at `at`; nothing when the text there is not
// that form.
std::optional<char32_t> unitAt(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  char32_t unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + char32_t(digit);
  }
  return unit;
}

// The character of "\ooo" at `at` (000..377); nothing otherwise.
std::optional<char32_t> octalAt(std::string_view text, size_t at) {
  // A first digit of at most 3 keeps the value within one byte: "\377" is 255.
  if (at + 4 > text.size() || text[at] != '\\' || text[at + 1] < '0' || text[at + 1] > '3')
    return std::nullopt;
  char32_t value = 0;
  for (size_t i = at + 1; i < at + 4; ++i) {
    if (text[i] < '0' || text[i] > '7') return std::nullopt;
    value = value * 8 + char32_t(text[i] - '0');
  }
  return value;
}

// One escape at `at` (a backslash) appended to `out`; false for a lone
// surrogate.
bool decodeEscape(std::string_view text, size_t& at, std::string& out) {
  // The pair must be consumed together. Otherwise the second backslash of "\\351" would start an
  // octal escape and turn the literal text into "é".
  if (at + 1 < text.size() && text[at + 1] == '\\') {
    out += '\\';
    at += 2;
    return true;
  }
  if (const auto octal = octalAt(text, at)) {
    // The octal value is a code point, not a raw byte: "\351" is 3*64 + 5*8 + 1 = 233, U+00E9, and
    // goes out as the two bytes C3 A9.
    appendUtf8(out, *octal);
    at += 4;
    return true;
  }
  const auto unit = unitAt(text, at);
  if (!unit) {
    // Only the backslash is consumed here; what follows is read as ordinary text by the next round
    // of the caller's loop.
    out += '\\';
    ++at;
    return true;
  }
  // A low surrogate is valid only after a high one, and the branch below consumes both together,
  // so one met here stands alone.
  if (*unit >= 0xDC00 && *unit <= 0xDFFF) return false;
  if (*unit >= 0xD800 && *unit <= 0xDBFF) {
    const auto low = unitAt(text, at + 6);
    if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
    appendUtf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
    at += 12;
    return true;
  }
  appendUtf8(out, *unit);
  at += 6;
  return true;
}

}  // namespace

std::optional<std::string> encodeNonLossyASCII(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const auto c = nextCodePoint(utf8, at);
    if (!c) {
      logWarning("Text refused for the non-lossy ASCII form: invalid UTF-8 at byte {}", at);
      return std::nullopt;
    }
    if (*c == '\\') {
      out += "\\\\";
    } else if (*c < 0x80) {
      out += char(*c);
    } else if (*c <= 0xFF) {
      out += '\\';
      // Three octal digits, highest first: U+00E9 is 233, giving 3, 5 and 1.
      for (int shift = 6; shift >= 0; shift -= 3) out += char('0' + ((*c >> shift) & 7));
    } else if (*c <= 0xFFFF) {
      appendUnit(out, *c);
    } else {
      // The reverse of the pairing in decodeEscape: U+1F600 less 0x10000 is 0xF600, whose top ten
      // bits 0x3D give d83d and low ten bits 0x200 give de00.
      appendUnit(out, 0xD800 + ((*c - 0x10000) >> 10));
      appendUnit(out, 0xDC00 + ((*c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::optional<std::string> decodeNonLossyASCII(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '\\') {
      if (!decodeEscape(text, at, out)) {
        logWarning("Non-lossy ASCII text refused: a lone surrogate at byte {}", at);
        return std::nullopt;
      }
      continue;
    }
    const size_t start = at;
    if (!nextCodePoint(text, at)) {
      logWarning("Non-lossy ASCII text refused: invalid UTF-8 at byte {}", at);
      return std::nullopt;
    }
    out.append(text.substr(start, at - start));
  }
  return out;
}

}  // namespace plat
