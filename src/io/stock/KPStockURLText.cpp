/*
 * Makes text fit for URLs and reads loosely typed JSON, where a missing key or a wrong type gives
 * a neutral result instead of an error. Both escapers share one loop and differ only in the
 * punctuation they keep.
 */
#include "io/stock/KPStockURLText.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr std::string_view kUnreserved = "-._~";
// With '%' kept, existing escapes are not escaped twice: "a%20b" stays as it is.
constexpr std::string_view kAllowedInURL = "-._~:/?#[]@!$&'()*+,;=%";

std::string escape(std::string_view text, std::string_view keep) {
  std::string escaped;
  for (const char c : text) {
    // isalnum needs a non-negative value, and plain char may be signed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 128 && (std::isalnum(byte) || keep.find(c) != std::string_view::npos)) {
      escaped += c;
      continue;
    }
    // Room for three characters and the terminator: a space (0x20) becomes "%20".
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", byte);
    escaped += hex;
  }
  return escaped;
}

}  // namespace

std::string KPStockURLText::escapeForURL(std::string_view text) {
  return escape(text, kAllowedInURL);
}

std::string KPStockURLText::escapeQueryValue(std::string_view text) {
  return escape(text, kUnreserved);
}

double KPStockURLText::number(const plat::Value& dictionary, std::string_view key) {
  const plat::Value* value = dictionary.find(key);
  if (!value || !(value->isInteger() || value->isReal())) return 0;
  return value->asDouble();
}

std::optional<std::string> KPStockURLText::firstString(const plat::Value* dictionary,
                                                       std::initializer_list<std::string_view> keys) {
  if (!dictionary || !dictionary->isDictionary()) return std::nullopt;
  for (const auto key : keys) {
    const plat::Value* value = dictionary->find(key);
    if (value && value->isString() && !value->asString().empty()) return value->asString();
  }
  return std::nullopt;
}

std::string KPStockURLText::origin(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  // Without a path the search gives npos, and substr then returns the whole address.
  const auto end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}
