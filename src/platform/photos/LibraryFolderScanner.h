#pragma once

#include "platform/photos/LibraryModel.h"

#include <filesystem>
#include <memory>

namespace plat::photos {

// Builds a library from a folder: image files directly inside are the
// library's loose photos, each sub-folder (not hidden) is a user album of
// the image files in it. Files that are not readable images are skipped.
class LibraryFolderScanner {
 public:
  static LibraryModel scan(const std::filesystem::path& root);
  // An asset for one image file, named by its path relative to the root;
  // nullptr (and a log line) when the file is no readable image.
  static std::shared_ptr<const Asset> assetForFile(const std::filesystem::path& file,
                                                   const std::filesystem::path& root);
  static bool isImageFileName(const std::filesystem::path& file);
  static std::string albumIdentifier(const std::string& folderName) { return "album/" + folderName; }
};

}  // namespace plat::photos
