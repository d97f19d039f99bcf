/*
 * Looks up and replaces header fields in an ordered list by linear scan, comparing names through
 * tolower.
 */
#include "platform/foundation/HTTPHeaderFields.h"

#include <algorithm>
#include <cctype>

namespace plat {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower needs an unsigned value; a negative char would be undefined.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::optional<std::string> headerValue(const HTTPHeaderFields& fields, std::string_view name) {
  for (const auto& [fieldName, value] : fields) {
    if (sameName(fieldName, name)) return value;
  }
  return std::nullopt;
}

void setHeaderValue(HTTPHeaderFields& fields, std::string_view name, std::string value) {
  // Duplicates go too, and the new field stands at the end.
  std::erase_if(fields, [name](const auto& field) { return sameName(field.first, name); });
  fields.emplace_back(std::string(name), std::move(value));
}

}  // namespace plat
