#pragma once

// One step of the object remover in the tool undo ring ("ObjRemove"): the
// rectangle the removal changed, in layer pixels, and the pixels inside it
// before and after, both stored opaque. Little-endian: four float64 (x, y,
// width, height), then the before and the after crop as oZImage records.
//
// What it promises
// - write answers false when any byte failed to reach the file; the file is
//   then removed, so no half step can be read back.
// - read answers nothing (and a log line) for a missing, short or damaged
//   file: a rectangle that is not finite, not positive or beyond the image
//   size limit, crops whose records are damaged, empty or of different sizes.
//   Nothing is allocated from a size the file claims before it is checked
//   against the bytes present.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/graphics/Geometry.h"

class oZImage;

struct KPObjectRemoverStep {
  static constexpr const char* kActionName = "ObjRemove";

  plat::Rect rect;
  std::shared_ptr<oZImage> before;
  std::shared_ptr<oZImage> after;

  bool write(const std::filesystem::path& path) const;
  static std::optional<KPObjectRemoverStep> read(const std::filesystem::path& path);
};
