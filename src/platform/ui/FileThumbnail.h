#pragma once

// A file's thumbnail for the desktop's file managers, in the shared
// freedesktop.org thumbnail cache: a PNG named by the MD5 of the file's URI
// in $XDG_CACHE_HOME/thumbnails/<size>/ (default ~/.cache), carrying the
// "Thumb::URI" and "Thumb::MTime" text chunks that tie it to the file, so
// the thumbnail is dropped once the file changes. Any thread.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace plat::ui {

class FileThumbnail {
 public:
  // The cache's size folders and the longest side each may hold.
  enum class Size { Normal, Large, XLarge, XXLarge };
  static int maximumSide(Size size);
  static const char* folderName(Size size);

  // The thumbnails folder ($XDG_CACHE_HOME/thumbnails unless set).
  static std::filesystem::path cacheDirectory();
  static void setCacheDirectory(std::optional<std::filesystem::path> directory);

  // Where the thumbnail of `file` (an absolute path) is kept.
  static std::filesystem::path thumbnailPathFor(const std::filesystem::path& file, Size size);
  // Writes `image` as the thumbnail of the existing `file`; an image larger
  // than the size allows is refused. False, with why in `error`, on failure.
  static bool setThumbnailForFile(const std::filesystem::path& file, const graphics::Image& image, Size size,
                                  std::string& error);
};

}  // namespace plat::ui
