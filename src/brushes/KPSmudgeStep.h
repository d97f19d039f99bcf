#pragma once

// One Smudge stroke in the tool undo ring ("Brush"): the commit rectangle as
// fractions of the working size (left, top, width, height, each float32),
// the rectangle of the colour working target as an oZImage record (red,
// green and blue as smudged, alpha the stroke's coverage), then the red
// channel of the same rectangle of the alpha working target (the smudged
// layer alpha) as an oZImage8Bit record. Little-endian.
//
// What it promises
// - write answers false when the file could not be written whole; an old
//   file at the path stays as it was (the file appears whole or not at all).
// - read answers nothing (and a log line) for a missing, short or damaged
//   file: a rectangle that is not finite or not inside 0 to 1, records that
//   are damaged, empty or of different sizes. Nothing is allocated from a
//   size the file claims before it is checked against the bytes present.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/graphics/Geometry.h"

class oZImage;
class oZImage8Bit;

struct KPSmudgeStep {
  static constexpr const char* kActionName = "Brush";

  plat::Rect rect;
  std::shared_ptr<oZImage> colour;
  std::shared_ptr<oZImage8Bit> alpha;

  bool write(const std::filesystem::path& path) const;
  static std::optional<KPSmudgeStep> read(const std::filesystem::path& path);
};
