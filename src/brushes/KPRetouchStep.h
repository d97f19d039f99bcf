#pragma once

// One Retouch step in the tool undo ring ("Brush"): an int32 kind (0 the
// whole committed image after a bake, 1 the whole committed mask after a
// stroke, mask in alpha), then the image as an oZImage record.
// Little-endian.
//
// What it promises
// - write answers false when the file could not be written whole; an old
//   file at the path stays as it was.
// - read and readKind answer nothing (and a log line) for a missing, short
//   or damaged file or an unknown kind; nothing is allocated from a size the
//   file claims before it is checked against the bytes present.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class oZImage;

struct KPRetouchStep {
  static constexpr const char* kActionName = "Brush";
  enum Kind : int32_t { kImage = 0, kMask = 1 };

  Kind kind = kImage;
  std::shared_ptr<oZImage> image;

  bool write(const std::filesystem::path& path) const;
  static std::optional<KPRetouchStep> read(const std::filesystem::path& path);
  // Only the kind, read from the first four bytes.
  static std::optional<Kind> readKind(const std::filesystem::path& path);
};
