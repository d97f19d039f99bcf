#pragma once

// A layer's stored files read back on the CPU: the colour image with the
// mask file merged into its alpha. Reading touches only the files and the
// new pixels, so it may run on any thread; many layers are read at once on
// all cores, a bounded number at a time (a decode holds about three copies
// of its layer).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class oZImage;

class KPStoredLayerPixels {
 public:
  // The files of one layer.
  struct Files {
    std::filesystem::path image;
    std::optional<std::filesystem::path> mask;
  };

  // The colour of `files.image` (nullptr pixels when it cannot be read),
  // its alpha from `files.mask` when that is usable, else opaque.
  static KPStoredLayerPixels read(const Files& files);
  // read() of every entry at the same time, on all cores; entries without
  // files give empty results.
  static std::vector<KPStoredLayerPixels> readAll(const std::vector<std::optional<Files>>& files);
  // How many layers of at most `maxSide` pixels a side to read at the same
  // time: one per core while their decodes fit a fixed memory budget, at
  // least one.
  static size_t batchFor(int maxSide);
  // The colour file alone, alpha opaque.
  static std::shared_ptr<oZImage> readColour(const std::filesystem::path& path);

  const std::shared_ptr<oZImage>& pixels() const { return pixels_; }
  // True when a usable mask gave the alpha.
  bool maskFound() const { return maskFound_; }

 private:
  std::shared_ptr<oZImage> pixels_;
  bool maskFound_ = false;
};
