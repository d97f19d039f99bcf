/*
 * Reads and writes single steps of the mask history as small binary files. Writing first checks
 * that a merge or replace step has its snapshot, then builds header and snapshot in memory and
 * passes the whole to an atomic file write. The deserialize calls all end in readStep, which
 * checks the header field by field and lets readSnapshot fill an 8-bit image. That image is shared
 * with the caller through `values`, so a run of reads can reuse one buffer. A refused file gives a
 * null step and a log line.
 */
#include "masks/oZMaskAction.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <vector>

#include "core/CpuImageFiles.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

namespace files = core::imagefiles;

namespace {

constexpr int32_t kSnapshotVersion = 1;
// Three int32 fields: version, height, width, in that order.
constexpr int64_t kSnapshotHeaderBytes = 12;

// Puts the lowest byte first by shifting, so the file is the same whatever the byte order of the
// machine. ByteReader::float64 is its inverse and restores the exact bit pattern.
void writeFloat64(std::ostream& out, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  out.write(bytes, 8);
}

// Little-endian reads from a whole file held in memory.
class ByteReader {
 public:
  // Holds a view, not a copy: the vector behind `bytes` must outlive the reader.
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::optional<int32_t> int32() {
    const auto raw = take(4);
    if (!raw) return std::nullopt;
    uint32_t value = 0;
    // Starts at the highest byte, the last one in the file: 2c 01 00 00 gives 0x12c, that is 300.
    for (int i = 3; i >= 0; --i) value = (value << 8) | (*raw)[i];
    return static_cast<int32_t>(value);
  }
  std::optional<double> float64() {
    const auto raw = take(8);
    if (!raw) return std::nullopt;
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | (*raw)[i];
    return std::bit_cast<double>(value);
  }
  std::optional<uint8_t> byte() {
    const auto raw = take(1);
    return raw ? std::optional<uint8_t>((*raw)[0]) : std::nullopt;
  }
  std::optional<std::span<const uint8_t>> take(size_t count) {
    // offset_ never passes the end, so this subtraction cannot wrap, whereas offset_ + count could
    // for a huge count. A refused take leaves the offset where it was.
    if (bytes_.size() - offset_ < count) return std::nullopt;
    auto part = bytes_.subspan(offset_, count);
    offset_ += count;
    return part;
  }
  size_t remaining() const { return bytes_.size() - offset_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t offset_ = 0;
};

bool finiteRect(const plat::Rect& rect) {
  return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
         std::isfinite(rect.size.height);
}

// A snapshot's rectangle must have a size of at most the layer and overlap
// it; invert and clear steps carry the zero rectangle.
bool rectFitsType(const plat::Rect& rect, int32_t type) {
  if (!finiteRect(rect)) return false;
  if (!oZMaskAction::hasSnapshot(type)) return rect == plat::Rect{};
  const auto& [x, y] = rect.origin;
  const auto& [w, h] = rect.size;
  // The rectangle may hang over an edge but must share some area with the layer: x = -0.2 with w =
  // 0.5 passes, since it ends at 0.3, while x = -0.5 with w = 0.5 is refused, since it ends at 0.
  return w > 0 && h > 0 && w <= 1 && h <= 1 && x < 1 && y < 1 && x + w > 0 && y + h > 0;
}

std::optional<std::vector<uint8_t>> readBytes(std::istream& in, size_t count) {
  std::vector<uint8_t> bytes(count);
  // A stream that ends early sets its fail state, so a short read gives nullopt rather than a
  // partly filled vector.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count)))
    return std::nullopt;
  return bytes;
}

// The snapshot after its 12-byte header: exactly the values and the row
// table its size calls for must remain, and the table must match the width.
// A snapshot of the size of `values` is read into it; any other gets a new
// image, left in `values`.
std::shared_ptr<oZImage8Bit> readSnapshot(std::istream& in, uint64_t remaining, const std::string& name,
                                          std::shared_ptr<oZImage8Bit>& values) {
  // `remaining` still counts these 12 bytes. The caller has checked that it is at least 12, which
  // keeps the subtraction further down from wrapping.
  const auto header = readBytes(in, size_t(kSnapshotHeaderBytes));
  if (!header) {
    plat::logError("Mask step {} ends inside its snapshot header", name);
    return nullptr;
  }
  ByteReader reader(*header);
  const auto version = reader.int32();
  const auto height = reader.int32();
  const auto width = reader.int32();
  // All 12 bytes are there at this point, so the three optionals hold values and may be
  // dereferenced.
  if (version != kSnapshotVersion || *width < 1 || *height < 1 ||
      !files::isAllowedImageSize(*width, *height)) {
    plat::logError("Mask step {}: snapshot header is damaged", name);
    return nullptr;
  }
  const auto count = static_cast<uint64_t>(*width) * static_cast<uint64_t>(*height);
  // Checked before the image is allocated, and in 64 bits so that the product cannot overflow. A
  // snapshot 3 wide and 2 high needs 6 values and 8 table bytes, so exactly 14 bytes must follow
  // the header.
  if (remaining - uint64_t(kSnapshotHeaderBytes) != count + static_cast<uint64_t>(*height) * 4) {
    plat::logError("Mask step {}: {} x {} snapshot does not match the file's {} remaining bytes", name,
                   *width, *height, remaining - uint64_t(kSnapshotHeaderBytes));
    return nullptr;
  }
  if (!values || values->width() != *width || values->height() != *height)
    values = std::make_shared<oZImage8Bit>(plat::Size{double(*width), double(*height)});
  auto snapshot = values;
  std::optional<std::vector<uint8_t>> rows;
  // The values go straight into the shared image. When this read or the table check below fails,
  // the earlier content of `values` is already gone, so a caller must not go on using it as the
  // previous snapshot.
  if (!in.read(reinterpret_cast<char*>(snapshot->pixelBuffer()), static_cast<std::streamsize>(count)) ||
      !(rows = readBytes(in, size_t(*height) * 4))) {
    plat::logError("Mask step {} could not be read", name);
    return nullptr;
  }
  ByteReader table(*rows);
  for (int32_t y = 0; y < *height; ++y) {
    // Row y starts at y times the width, with no padding: for a width of 3 the table reads 0, 3, 6
    // and so on.
    if (table.int32() != y * *width) {
      plat::logError("Mask step {}: row table does not match a width of {}", name, *width);
      return nullptr;
    }
  }
  return snapshot;
}

}  // namespace

std::shared_ptr<oZMaskAction> oZMaskAction::initWithImageAndBoundingRectIsNegativeType(const oZImage* image,
                                                                                       const plat::Rect& rect,
                                                                                       bool isNegative,
                                                                                       int type) {
  // The type is not checked here. A merge or replace step made without an image is refused later,
  // by serializeToPath.
  auto action = std::make_shared<oZMaskAction>();
  action->boundingRect_ = rect;
  action->isNegative_ = isNegative;
  action->maskType_ = type;
  if (image) {
    action->mask_ = std::make_shared<oZImage8Bit>(image->size());
    action->mask_->copyFromChannel(*image, 3);
  }
  return action;
}

std::shared_ptr<oZMaskAction> oZMaskAction::initWithMaskImage(std::shared_ptr<oZImage8Bit> mask) {
  auto action = std::make_shared<oZMaskAction>();
  // The unit rectangle stands for the whole layer, as rectangles are fractions of it.
  action->boundingRect_ = {0, 0, 1, 1};
  action->maskType_ = oZMaskActionReplace;
  action->mask_ = std::move(mask);
  return action;
}

bool oZMaskAction::serialize(const std::string& fileName) const {
  return serializeToPath(oZCommon::getLibraryPathForFileForSession(fileName, true));
}

bool oZMaskAction::serializeToPath(const std::filesystem::path& path) const {
  if (hasSnapshot(maskType_) && (!mask_ || mask_->isEmpty())) {
    plat::logError("Mask step {} of type {} has no snapshot to write", path.string(), maskType_);
    return false;
  }
  // Collected in memory first, so a snapshot that fails to serialise leaves an existing step file
  // untouched.
  std::ostringstream out;
  // The order and widths must match readStep: 4 + 4 * 8 + 1 + 4 gives the 41 bytes of
  // kHeaderBytes.
  files::writeInt32(out, kFileVersion);
  writeFloat64(out, boundingRect_.origin.x);
  writeFloat64(out, boundingRect_.origin.y);
  writeFloat64(out, boundingRect_.size.width);
  writeFloat64(out, boundingRect_.size.height);
  out.put(isNegative_ ? 1 : 0);
  files::writeInt32(out, maskType_);
  if (hasSnapshot(maskType_) && !mask_->serializeToFile(out)) return false;
  if (!out) return false;
  // A step is written on the main thread at every stroke, undo and redo:
  // whole after a crash, without the flushes that only a power cut needs
  // (as the retouch and smudge steps), which cost the commit tens of
  // milliseconds on a busy disk.
  return plat::AtomicFile::write(path, out.view(), plat::AtomicFile::Durability::CrashSafe);
}

std::shared_ptr<oZMaskAction> oZMaskAction::deserialize(const std::string& fileName) {
  return deserializeFromPath(oZCommon::getLibraryPathForFileForSession(fileName, true));
}

std::shared_ptr<oZMaskAction> oZMaskAction::deserializeInto(const std::string& fileName,
                                                            std::shared_ptr<oZImage8Bit>& values) {
  // Steps read one after another through the same `values` share its pixels when their sizes
  // agree, so finish with one step before reading the next.
  return readStep(oZCommon::getLibraryPathForFileForSession(fileName, true), values);
}

std::shared_ptr<oZMaskAction> oZMaskAction::deserializeFromPath(const std::filesystem::path& path) {
  // Starts out empty, so the step gets an image of its own.
  std::shared_ptr<oZImage8Bit> values;
  return readStep(path, values);
}

std::shared_ptr<oZMaskAction> oZMaskAction::readStep(const std::filesystem::path& path,
                                                     std::shared_ptr<oZImage8Bit>& values) {
  std::error_code error;
  // With an error code this overload does not throw; the size is meaningless on failure, which is
  // why `error` is tested before it is used.
  const uint64_t size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (error || !in) {
    plat::logWarning("Mask step {} cannot be read", path.string());
    return nullptr;
  }
  const std::string name = path.filename().string();
  const auto header = size >= uint64_t(kHeaderBytes) ? readBytes(in, size_t(kHeaderBytes)) : std::nullopt;
  if (!header) {
    plat::logError("Mask step {} is truncated ({} bytes)", name, size);
    return nullptr;
  }
  ByteReader reader(*header);
  const auto version = reader.int32();
  // Declarators in one declaration are initialised from left to right, so the four reads follow
  // the file order.
  const auto x = reader.float64(), y = reader.float64(), w = reader.float64(), h = reader.float64();
  const auto negative = reader.byte();
  const auto type = reader.int32();
  // The 41 bytes were read in full, so the dereferences are valid. The type test relies on the
  // enum values running without a gap from merge (0) to clear (3).
  if (version != kFileVersion || *type < oZMaskActionMerge || *type > oZMaskActionClear || *negative > 1) {
    plat::logError("Mask step {}: version {}, type {} or flag {} not known", name, *version, *type,
                   *negative);
    return nullptr;
  }
  auto action = std::make_shared<oZMaskAction>();
  action->boundingRect_ = {*x, *y, *w, *h};
  action->isNegative_ = *negative != 0;
  action->maskType_ = *type;
  if (!rectFitsType(action->boundingRect_, *type)) {
    plat::logError("Mask step {}: rectangle ({}, {}, {}, {}) does not fit a step of type {}", name, *x, *y,
                   *w, *h, *type);
    return nullptr;
  }
  const uint64_t remaining = size - uint64_t(kHeaderBytes);
  if (!hasSnapshot(*type)) {
    // An invert or clear step must end right after the header, so its file is exactly 41 bytes
    // long.
    if (remaining != 0) {
      plat::logError("Mask step {}: {} bytes after a step without snapshot", name, remaining);
      return nullptr;
    }
    return action;
  }
  if (remaining < uint64_t(kSnapshotHeaderBytes)) {
    plat::logError("Mask step {} ends before its snapshot", name);
    return nullptr;
  }
  action->mask_ = readSnapshot(in, remaining, name, values);
  return action->mask_ ? action : nullptr;
}

bool oZMaskAction::unlink(const std::string& fileName) {
  std::error_code error;
  // False both when there was no such file and when it could not be removed; `error` keeps the
  // call from throwing and is then dropped.
  return std::filesystem::remove(oZCommon::getLibraryPathForFileForSession(fileName, true), error);
}
