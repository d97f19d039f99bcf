#pragma once

// The files of one mask library item, written from a layer and checked when
// they come from a package. Writing and checking live together so that what
// the library saves is exactly what an install accepts.

#include <filesystem>
#include <string>

class KPLayer;

class oZMaskItem {
 public:
  // Writes "maskImage.jpg" (a copy of the layer's newest colour file),
  // "maskAlpha" and "maskIcon.png" into `folder`, which must exist. False,
  // with a log line, as soon as one of them cannot be made.
  static bool writeFilesOfLayer(KPLayer& layer, const std::filesystem::path& folder);

  // Why the item's files do not fit together; empty when they do. The alpha
  // must decode whole and have the colour image's pixel size, and "maskInfo",
  // when present, must be a property-list dictionary. Names and signatures
  // are the installer's to check.
  static std::string problemWithContent(const std::filesystem::path& folder);
};
