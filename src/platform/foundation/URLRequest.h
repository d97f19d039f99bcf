#pragma once

// What a data task sends: address, method, header fields, body, the time the
// request may stay idle before it fails with a time-out and the largest
// answer it takes.

#include "platform/foundation/HTTPHeaderFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct URLRequest {
  std::string url;
  std::string httpMethod = "GET";
  HTTPHeaderFields headers;
  std::vector<std::uint8_t> httpBody;
  // Seconds without progress before the request fails; 0 takes the session's.
  double timeoutInterval = 0.0;
  // Bytes of body (as decoded) beyond which the request fails with
  // DataLengthExceedsMaximum, as soon as the answer declares or delivers
  // them; 0 takes the session's.
  std::uint64_t maximumResponseBytes = 0;

  URLRequest() = default;
  explicit URLRequest(std::string address, double timeout = 0.0)
      : url(std::move(address)), timeoutInterval(timeout) {}

  void setValueForHTTPHeaderField(std::string value, std::string_view field) {
    setHeaderValue(headers, field, std::move(value));
  }
  std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const {
    return headerValue(headers, field);
  }
  void setHTTPBody(std::string_view body) { httpBody.assign(body.begin(), body.end()); }
};

}  // namespace plat
