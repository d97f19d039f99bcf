#pragma once

// Titles shown in capitals: ASCII letters upper-cased, everything else kept.

#include <algorithm>
#include <cctype>
#include <string>

inline std::string upperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}
