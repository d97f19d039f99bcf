#pragma once

// One step of the mask history: how a layer's alpha changed. Merge and
// replace steps carry an 8-bit snapshot of the changed rectangle; invert and
// clear steps carry none. Rectangles are layer-normalised (fractions of the
// layer, origin top-left).
//
// Step file, little-endian, no padding:
//   int32 version (1), float64 x, y, width, height, uint8 isNegative,
//   int32 maskType, then for merge and replace steps the raw oZImage8Bit form
//   (int32 1, height, width, the values, height int32 row starts).
// Readers check every field and the file's length before allocating: a file
// that is truncated, too long, of another version or type, with a rectangle
// outside the layer or a snapshot whose row table does not add up reads as
// missing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

class oZImage;
class oZImage8Bit;

enum oZMaskActionType : int32_t {
  oZMaskActionMerge = 0,
  oZMaskActionReplace = 1,
  oZMaskActionInvert = 2,
  oZMaskActionClear = 3,
};

class oZMaskAction {
 public:
  static constexpr int32_t kFileVersion = 1;
  static constexpr int64_t kHeaderBytes = 41;

  // With an image, the snapshot is a copy of its alpha channel.
  static std::shared_ptr<oZMaskAction> initWithImageAndBoundingRectIsNegativeType(const oZImage* image,
                                                                                  const plat::Rect& rect,
                                                                                  bool isNegative, int type);
  // A whole-layer replace step holding the given alpha (not copied).
  static std::shared_ptr<oZMaskAction> initWithMaskImage(std::shared_ptr<oZImage8Bit> mask);

  // The step file in the current session folder, replaced atomically.
  bool serialize(const std::string& fileName) const;
  bool serializeToPath(const std::filesystem::path& path) const;
  // Null for a missing or damaged file (with a log line).
  static std::shared_ptr<oZMaskAction> deserialize(const std::string& fileName);
  static std::shared_ptr<oZMaskAction> deserializeFromPath(const std::filesystem::path& path);
  // The same, with the snapshot read into `values` when it is of the
  // snapshot's size, else into a new image left in `values`; the step then
  // shares `values`.
  static std::shared_ptr<oZMaskAction> deserializeInto(const std::string& fileName,
                                                       std::shared_ptr<oZImage8Bit>& values);
  static bool unlink(const std::string& fileName);

  bool isNegative() const { return isNegative_; }
  int32_t maskType() const { return maskType_; }
  const std::shared_ptr<oZImage8Bit>& mask() const { return mask_; }
  const plat::Rect& boundingRect() const { return boundingRect_; }

  static bool hasSnapshot(int32_t type) { return type == oZMaskActionMerge || type == oZMaskActionReplace; }

 private:
  static std::shared_ptr<oZMaskAction> readStep(const std::filesystem::path& path,
                                                std::shared_ptr<oZImage8Bit>& values);

  bool isNegative_ = false;
  int32_t maskType_ = oZMaskActionMerge;
  std::shared_ptr<oZImage8Bit> mask_;
  plat::Rect boundingRect_;
};
