/*
 * Reduces the Content-Type header to a bare lower-case type by cutting at the first ";" and
 * trimming: " Text/HTML ; charset=utf-8" gives "text/html".
 */
#include "platform/foundation/URLResponse.h"

#include <algorithm>
#include <cctype>

namespace plat {

std::string URLResponse::mimeType() const {
  auto type = valueForHTTPHeaderField("Content-Type");
  if (!type) return {};
  std::string mime = type->substr(0, type->find(';'));
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  mime.erase(mime.begin(), std::find_if_not(mime.begin(), mime.end(), isSpace));
  // base() points just past the last non-space character, so only trailing space is erased.
  mime.erase(std::find_if_not(mime.rbegin(), mime.rend(), isSpace).base(), mime.end());
  std::transform(mime.begin(), mime.end(), mime.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return mime;
}

}  // namespace plat
