#pragma once

// What came back for a request: status, header fields and the address the
// answer finally came from (after redirects). A status such as 404 is an
// answer, not an error.

#include "platform/foundation/HTTPHeaderFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct URLResponse {
  int statusCode = 0;
  std::string url;
  HTTPHeaderFields headers;
  // -1 when the server did not say.
  std::int64_t expectedContentLength = -1;

  std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const {
    return headerValue(headers, field);
  }
  // The Content-Type without its parameters ("image/png"); empty when absent.
  std::string mimeType() const;
};

}  // namespace plat
