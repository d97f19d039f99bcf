#include "GraphicsTestSupport.h"

#include <cstdlib>

#include "platform/foundation/BuildInfo.h"
#include "platform/graphics/ImageFiles.h"

namespace graphicstest {

std::filesystem::path sourcePath(const std::filesystem::path& relative) {
  const char* root = std::getenv("VORANDEL_TEST_SOURCE_DIR");
  const std::filesystem::path base =
      root && *root ? std::filesystem::path(root) : std::filesystem::path(plat::BuildInfo::sourceDirectory());
  return base / relative;
}

void saveForInspection(const BitmapContext& context, const std::string& name) {
  const char* folder = std::getenv("VORANDEL_GRAPHICS_PNG_DIR");
  if (!folder || !*folder) return;
  plat::graphics::writePng(context.makeImage(), std::filesystem::path(folder) / (name + ".png"));
}

}  // namespace graphicstest
