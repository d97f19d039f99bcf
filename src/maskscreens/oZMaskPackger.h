#pragma once

// Packs mask library items into ".qmask" packages: a zip of the item
// folder's files by their names, whose first 2048 bytes are scrambled with
// the mask-package key. A folder that cannot be zipped, or a package that
// cannot be scrambled, yields no package (and a log line): a plain zip would
// pass for a package that no installation can read.

#include <filesystem>
#include <functional>
#include <vector>

class oZMaskPackger {
 public:
  // Scrambles a package in place; false when it could not.
  using Scrambler = std::function<bool(const std::filesystem::path& package)>;

  // With the mask-package key unless told otherwise.
  explicit oZMaskPackger(Scrambler scrambler = {});

  // "MASK_<UUID>.qmask" files in `destination`, in the order of the folders
  // that could be packed. With thumbnails, each package gets its item's icon
  // as the desktop's file thumbnail; a failure there only logs.
  std::vector<std::filesystem::path> packageMaskItemsIntoPathCreateThumbnails(
      const std::vector<std::filesystem::path>& folders, const std::filesystem::path& destination,
      bool createThumbnails);

 private:
  Scrambler scramble_;
};
