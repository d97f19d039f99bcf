#pragma once

// Small readers shared by the stock services: escaping text into request
// addresses and picking typed values out of their JSON answers.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class KPStockURLText {
 public:
  // Escapes the bytes a URL may not hold (space, quotes, brackets, bytes
  // above 127, ...) and keeps the rest, so a whole address stays one.
  static std::string escapeForURL(std::string_view text);
  // Escapes everything but unreserved characters, so user text stays one
  // query value ("&", "#" and "=" cannot start another parameter).
  static std::string escapeQueryValue(std::string_view text);

  // The number under `key` of a dictionary, 0 when absent or not a number.
  static double number(const plat::Value& dictionary, std::string_view key);
  // The first non-empty string among `keys` of a dictionary (null: none).
  static std::optional<std::string> firstString(const plat::Value* dictionary,
                                                std::initializer_list<std::string_view> keys);
  // The scheme, host and port of an address ("https://api.test:8080").
  static std::string origin(std::string_view url);
};
