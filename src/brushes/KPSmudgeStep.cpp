/*
 * Saves one smudge stroke to a file and loads it back. The order of calls fixes the layout, four
 * floats, then the colour crop, then the alpha crop, so writing and reading must change together.
 * Loading checks the parts as it goes, and a caller gets a full step or nothing.
 */
#include "brushes/KPSmudgeStep.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "core/CpuImageFiles.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

namespace {

namespace files = core::imagefiles;

// Rounding of the fractions may step past the edge by a few float ulps.
constexpr double kEdgeSlack = 1e-5;

// Shifting fixes the byte order whatever the machine's own is: 1.0 has the bits 0x3F800000 and is
// written as 00 00 80 3F.
void writeFloat32(std::ostream& out, float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  std::array<char, 4> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  out.write(bytes.data(), bytes.size());
}

std::optional<float> readFloat32(std::istream& in) {
  // The bytes must be unsigned: a signed 0x80 would widen to 0xFFFFFF80 and spoil the higher bits.
  std::array<unsigned char, 4> bytes{};
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  uint32_t bits = 0;
  for (size_t i = 0; i < bytes.size(); ++i) bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

bool isInsideUnitSquare(const plat::Rect& rect) {
  const std::array<double, 4> values{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
  for (const double value : values)
    if (!std::isfinite(value) || value < 0 || value > 1 + kEdgeSlack) return false;
  // An x of 0.5 with width 0.6 ends at 1.1 and is refused, while 0.5 with 0.500005 ends within the
  // slack. A rectangle without area is refused too.
  return rect.size.width > 0 && rect.size.height > 0 && rect.origin.x + rect.size.width <= 1 + kEdgeSlack &&
         rect.origin.y + rect.size.height <= 1 + kEdgeSlack;
}

}  // namespace

bool KPSmudgeStep::write(const std::filesystem::path& path) const {
  if (!colour || !alpha || colour->size() != alpha->size()) {
    plat::logError("KPSmudgeStep: a step for {} lacks its crops or they differ in size", path.string());
    return false;
  }
  // The whole file is put together in memory first, so a crop that fails to serialize leaves the
  // path untouched.
  std::ostringstream out;
  writeFloat32(out, static_cast<float>(rect.origin.x));
  writeFloat32(out, static_cast<float>(rect.origin.y));
  writeFloat32(out, static_cast<float>(rect.size.width));
  writeFloat32(out, static_cast<float>(rect.size.height));
  if (!colour->serializeToFile(out) || !alpha->serializeToFile(out)) return false;
  if (plat::AtomicFile::write(path, out.view(), plat::AtomicFile::Durability::CrashSafe)) return true;
  plat::logError("KPSmudgeStep: the step could not be written to {}", path.string());
  return false;
}

std::optional<KPSmudgeStep> KPSmudgeStep::read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    plat::logWarning("KPSmudgeStep: cannot open {}", path.string());
    return std::nullopt;
  }
  std::array<float, 4> values{};
  for (float& value : values) {
    const auto read = readFloat32(in);
    if (!read) {
      plat::logError("KPSmudgeStep: {} ends inside its rectangle", path.string());
      return std::nullopt;
    }
    value = *read;
  }
  KPSmudgeStep step;
  step.rect = {{values[0], values[1]}, {values[2], values[3]}};
  // The rectangle is checked before the crops are decoded, since a step that has no valid place on
  // the image is of no use.
  if (!isInsideUnitSquare(step.rect)) {
    plat::logError("KPSmudgeStep: {} holds a rectangle outside the image", path.string());
    return std::nullopt;
  }
  step.colour = std::make_shared<oZImage>();
  step.alpha = std::make_shared<oZImage8Bit>();
  if (!step.colour->deserializeFromFile(in) || !step.alpha->deserializeFromFile(in)) {
    plat::logError("KPSmudgeStep: {} holds a damaged crop", path.string());
    return std::nullopt;
  }
  // Coverage and smudged alpha are matched pixel by pixel, hence the equal sizes, which also let
  // one emptiness check serve both crops.
  if (step.colour->isEmpty() || step.colour->size() != step.alpha->size()) {
    plat::logError("KPSmudgeStep: {} holds crops of different or no size", path.string());
    return std::nullopt;
  }
  return step;
}
