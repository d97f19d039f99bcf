/*
 * Splits a URL by position and only then percent-decodes each part, so an encoded delimiter such
 * as "%26" or "%2F" never acts as a separator. The constructor peels off the fragment, scheme,
 * query and host in that order, and what remains is the path. The reverse direction encodes a
 * local path into a file URL that the same parser takes apart again.
 */
#include "platform/foundation/URLComponents.h"

#include <algorithm>
#include <cctype>

namespace plat {

namespace {

// The cast matters: the cctype functions are undefined for negative values, which a plain char may
// hold for non-ASCII bytes.
bool isSchemeCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

std::optional<std::string> schemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return std::nullopt;
  for (char c : url.substr(0, colon)) {
    if (!isSchemeCharacter(c)) return std::nullopt;
  }
  return std::string(url.substr(0, colon));
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<URLComponents::QueryItem> splitQuery(std::string_view query) {
  std::vector<URLComponents::QueryItem> items;
  if (query.empty()) return items;
  std::size_t start = 0;
  // The bound includes query.size() so that an empty last item is kept: "a=1&" gives "a" with
  // value "1", then an item with an empty name and no value. The next start is then past the end
  // and the loop stops.
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view item = query.substr(start, end - start);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      items.push_back({URLComponents::percentDecode(item), std::nullopt});
    } else {
      items.push_back({URLComponents::percentDecode(item.substr(0, equals)),
                       URLComponents::percentDecode(item.substr(equals + 1))});
    }
    start = end + 1;
  }
  return items;
}

}  // namespace

URLComponents::URLComponents(std::string_view url) {
  // The fragment goes first, so a "?" after "#" does not start a query. Without a "#", find
  // returns npos and substr keeps the whole string.
  url = url.substr(0, url.find('#'));
  scheme_ = schemeOf(url);
  std::string_view rest = scheme_ ? url.substr(scheme_->size() + 1) : url;
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    queryItems_ = splitQuery(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    host_ = percentDecode(rest.substr(0, slash));
    rest.remove_prefix(slash);
  }
  path_ = percentDecode(rest);
}

std::optional<std::string> URLComponents::filePath() const {
  if (!isFileURL() || (!host_.empty() && host_ != "localhost")) return std::nullopt;
  if (!path_.starts_with('/') || path_.find('\0') != std::string::npos) return std::nullopt;
  return path_;
}

std::string URLComponents::fileURLForPath(std::string_view absolutePath) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string url = "file://";
  url.reserve(url.size() + absolutePath.size());
  for (const char c : absolutePath) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url.push_back(c);
    } else {
      url.push_back('%');
      // The high four bits give the first digit and the low four the second: "#" is 0x23 and
      // becomes "%23".
      url.push_back(kHexDigits[byte >> 4]);
      url.push_back(kHexDigits[byte & 0xF]);
    }
  }
  return url;
}

// One pass, never rescanning its own output: "%2541" becomes "%41", not "A".
std::string URLComponents::percentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

}  // namespace plat
