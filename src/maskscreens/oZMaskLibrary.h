#pragma once

// Where the saved-mask library lives, and its one-time move from the data
// folder into the app-group container shared with the sibling video app.
// An item is a visible folder that directly holds a regular file
// "maskIcon.png"; hidden folders are installs under way.
//
// Threads: the path getters may be called from any thread; the move runs on a
// global queue and refreshes the picker on the main queue.

#include <filesystem>
#include <string>
#include <vector>

class oZMaskLibrary {
 public:
  static constexpr const char* kFolderName = "maskLib";
  static constexpr const char* kIconFileName = "maskIcon.png";

  // "maskLib" in the app-group container once the library is shared, in the
  // data-folder root before.
  static std::filesystem::path getMaskLibraryPath();
  static bool isMaskLibraryShared();
  // Starts the move in the background; true at once.
  static bool makeMaskLibraryShared();
  // The move itself, on the calling thread: copies every item that the
  // shared folder lacks (the old folders stay), then, on the main queue, copies
  // what was installed meanwhile and switches the library to the shared
  // container. When any item could not be copied nothing is
  // switched, so the next launch tries again. Answers whether it switched.
  static bool moveMaskLibraryToSharedContainer();

  // Item folder names of `folder`, newest icon first, then newest folder.
  static std::vector<std::string> itemsInFolder(const std::filesystem::path& folder);
};
