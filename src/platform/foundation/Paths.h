#pragma once

// Where the program keeps its files. By default, under the XDG data folder:
//   $XDG_DATA_HOME/vorandel/Library           (XDG_DATA_HOME: ~/.local/share)
//   $XDG_DATA_HOME/vorandel/Documents
//   $XDG_DATA_HOME/vorandel/group.vorandelData  (the shared group container)
//   $XDG_DATA_HOME/vorandel/tmp                 (temporary files)
// A data folder set by setDataDirectory (the --data-dir option) or, failing
// that, by the environment variable VORANDEL_DATA_DIR moves all four under it:
// dir/Library, dir/Documents, dir/group.vorandelData, dir/tmp.
// Every getter creates its folder when missing. Safe from any thread.

#include <filesystem>
#include <string_view>

namespace plat {

class Paths {
 public:
  static constexpr std::string_view kDataDirectoryVariable = "VORANDEL_DATA_DIR";
  static constexpr std::string_view kGroupContainerName = "group.vorandelData";

  static std::filesystem::path libraryDirectory();
  static std::filesystem::path documentsDirectory();
  static std::filesystem::path groupContainerDirectory();
  static std::filesystem::path temporaryDirectory();

  // An empty path goes back to the environment variable or the defaults.
  static void setDataDirectory(const std::filesystem::path& directory);
};

}  // namespace plat
