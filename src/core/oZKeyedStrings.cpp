/*
 * Asks the translation table for a key first and takes an answer equal to the key as a miss, which
 * then tries the built-in English pairs.
 */
#include "core/oZKeyedStrings.h"

#include <array>
#include <utility>

#include "platform/foundation/Localization.h"

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kEnglish{{
    {"placeHolderText", "Type your text here"},
}};

}  // namespace

std::string oZKeyedString(std::string_view key) {
  std::string translated = L(key);
  if (translated != key) return translated;
  for (const auto& [name, english] : kEnglish) {
    if (name == key) return std::string(english);
  }
  return translated;
}
