#pragma once

// HTTP header fields in the order given. Names compare without regard to case,
// as HTTP says; values are kept as they are.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// The first value under `name`, if any.
std::optional<std::string> headerValue(const HTTPHeaderFields& fields, std::string_view name);
// Replaces every value under `name` by `value` (added at the end when absent).
void setHeaderValue(HTTPHeaderFields& fields, std::string_view name, std::string value);

}  // namespace plat
