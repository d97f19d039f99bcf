/*
 * Saves one removal to a file and loads it back. The layout is four 8-byte numbers (x, y, width,
 * height), then the before image and the after image, with nothing to tag the fields, so write and
 * read must keep the same order. read checks each part as it goes and returns a step only when all
 * of them pass.
 */
#include "brushes/KPObjectRemoverStep.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "core/CpuImageFiles.h"
#include "core/oZImage.h"
#include "platform/foundation/Log.h"

namespace {

namespace files = core::imagefiles;

// Shifts put the lowest byte first whatever the machine's own byte order: 1.0 becomes six zero
// bytes, then F0 and 3F.
void writeFloat64(std::ostream& out, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  std::array<char, 8> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  out.write(bytes.data(), bytes.size());
}

std::optional<double> readFloat64(std::istream& in) {
  // Unsigned bytes matter: a signed byte of 0x80 or more would spread its sign bit over the higher
  // bytes when widened.
  std::array<unsigned char, 8> bytes{};
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  uint64_t bits = 0;
  for (size_t i = 0; i < bytes.size(); ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

// Bounds each number on its own; whether origin plus size fits the image is for the caller to
// check. An origin of 0 is fine, a side of 0 is not, and NaN fails the finite test.
bool isUsableRect(const plat::Rect& rect) {
  const std::array<double, 4> values{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
  for (const double value : values)
    if (!std::isfinite(value) || value < 0 || value > static_cast<double>(files::kMaxImageSide)) return false;
  return rect.size.width > 0 && rect.size.height > 0;
}

}  // namespace

bool KPObjectRemoverStep::write(const std::filesystem::path& path) const {
  if (!before || !after) return false;
  bool written = false;
  {
    // The inner scope closes the file before the cleanup below may remove it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
      writeFloat64(out, rect.origin.x);
      writeFloat64(out, rect.origin.y);
      writeFloat64(out, rect.size.width);
      writeFloat64(out, rect.size.height);
      written = before->serializeToFile(out) && after->serializeToFile(out);
      // Pushes out buffered bytes first, so that a late write error shows in the stream's state
      // before it is tested.
      out.flush();
      written = written && static_cast<bool>(out);
    }
  }
  if (!written) {
    plat::logError("KPObjectRemoverStep: the step could not be written to {}", path.string());
    std::error_code ignored;
    // Removes a partial file, but only a regular one; the error code overloads keep a failed
    // cleanup from throwing.
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
  }
  return written;
}

std::optional<KPObjectRemoverStep> KPObjectRemoverStep::read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    plat::logWarning("KPObjectRemoverStep: cannot open {}", path.string());
    return std::nullopt;
  }
  std::array<double, 4> values{};
  for (double& value : values) {
    const auto read = readFloat64(in);
    if (!read) {
      plat::logError("KPObjectRemoverStep: {} ends inside its rectangle", path.string());
      return std::nullopt;
    }
    value = *read;
  }
  KPObjectRemoverStep step;
  step.rect = {{values[0], values[1]}, {values[2], values[3]}};
  if (!isUsableRect(step.rect)) {
    plat::logError("KPObjectRemoverStep: {} holds an unusable rectangle", path.string());
    return std::nullopt;
  }
  step.before = std::make_shared<oZImage>();
  step.after = std::make_shared<oZImage>();
  if (!step.before->deserializeFromFile(in) || !step.after->deserializeFromFile(in)) {
    plat::logError("KPObjectRemoverStep: {} holds a damaged crop", path.string());
    return std::nullopt;
  }
  // Testing one crop for emptiness is enough, since the other must have the same size.
  if (step.before->isEmpty() || step.before->size() != step.after->size()) {
    plat::logError("KPObjectRemoverStep: {} holds crops of different or no size", path.string());
    return std::nullopt;
  }
  return step;
}
