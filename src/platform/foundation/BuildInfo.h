#pragma once

#include <string_view>

namespace plat {

// Facts fixed when the program is built.
struct BuildInfo {
  static std::string_view version();  // "3.5.4"
  static std::string_view applicationIdentifier();
  static std::string_view sourceDirectory();  // resources of a developer build live here
};

}  // namespace plat
