/*
 * Turns one undo step into bytes and back. Writing builds the whole record in memory and then
 * hands it to an atomic file write. Reading checks the kind before it touches the image, and both
 * readers share that check.
 */
#include "brushes/KPRetouchStep.h"

#include <fstream>
#include <sstream>

#include "core/CpuImageFiles.h"
#include "core/oZImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

namespace {

namespace files = core::imagefiles;

// Leaves the stream just past the kind, so read can go on with the image from there.
std::optional<KPRetouchStep::Kind> readKindFrom(std::istream& in, const std::filesystem::path& path) {
  const auto kind = files::readInt32(in);
  if (!kind) {
    plat::logError("KPRetouchStep: {} ends inside its kind", path.string());
    return std::nullopt;
  }
  // Checked before the cast: a value such as 2 would otherwise become a Kind that matches neither
  // enumerator.
  if (*kind != KPRetouchStep::kImage && *kind != KPRetouchStep::kMask) {
    plat::logError("KPRetouchStep: {} holds the unknown kind {}", path.string(), *kind);
    return std::nullopt;
  }
  return static_cast<KPRetouchStep::Kind>(*kind);
}

}  // namespace

bool KPRetouchStep::write(const std::filesystem::path& path) const {
  if (!image || image->isEmpty()) {
    plat::logError("KPRetouchStep: a step for {} has no image", path.string());
    return false;
  }
  // Serializing into memory first means that a failing image returns before the path is touched.
  std::ostringstream out;
  files::writeInt32(out, kind);
  if (!image->serializeToFile(out)) return false;
  if (plat::AtomicFile::write(path, out.view(), plat::AtomicFile::Durability::CrashSafe)) return true;
  plat::logError("KPRetouchStep: the step could not be written to {}", path.string());
  return false;
}

std::optional<KPRetouchStep::Kind> KPRetouchStep::readKind(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    plat::logWarning("KPRetouchStep: cannot open {}", path.string());
    return std::nullopt;
  }
  return readKindFrom(in, path);
}

std::optional<KPRetouchStep> KPRetouchStep::read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    plat::logWarning("KPRetouchStep: cannot open {}", path.string());
    return std::nullopt;
  }
  const auto kind = readKindFrom(in, path);
  if (!kind) return std::nullopt;
  KPRetouchStep step;
  step.kind = *kind;
  step.image = std::make_shared<oZImage>();
  // An image that parses but is empty counts as damage, since write refuses to store one.
  if (!step.image->deserializeFromFile(in) || step.image->isEmpty()) {
    plat::logError("KPRetouchStep: {} holds a damaged or empty image", path.string());
    return std::nullopt;
  }
  return step;
}
