#pragma once

// The program's own read-only files and build facts. Resources are looked up,
// in order, in: a folder set for tests; <executable dir>/../share/vorandel/resources
// (installed); <executable dir>/resources; the source tree's resources folder
// (developer build). Safe from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class Bundle {
 public:
  // Empty when no resources folder exists.
  static std::filesystem::path resourceDirectory();
  // "name.type" in the resources folder or its subfolder; with an empty type,
  // name is the whole file name. Nothing when missing, or when a part would
  // lead outside the resources folder ("..", absolute).
  static std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                              std::string_view subfolder = "");

  static std::string shortVersionString();  // "3.5.4"
  static std::string bundleVersion();       // the build's version; same text as the short one
  // "com.vorandel.editor" unless the build or a test sets another.
  static std::string bundleIdentifier();

  // An empty path goes back to the normal search.
  static void setResourceDirectoryForTesting(const std::filesystem::path& directory);
  // An empty identifier goes back to the build's.
  static void setBundleIdentifierForTesting(std::string identifier);
};

}  // namespace plat
