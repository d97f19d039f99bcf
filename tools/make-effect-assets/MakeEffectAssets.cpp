// Regenerates the effects' generated textures in resources/:
//   build/tools/make-effect-assets [resources folder]
// Light textures 1-5 of each category and every strip icon go to
// resources/lights, the other light textures to
// resources/packs/light_textures (the on-demand "light_textures" pack);
// the glitch overlays and distortion profiles go to resources/glitch, the
// lens blur's aperture kernels and their icons to resources/bokeh.

#include "BokehKernelPainter.h"
#include "GlitchTexturePainter.h"
#include "LightTexturePainter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  const std::filesystem::path resources =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(VORANDEL_RESOURCES_DIR);
  auto assets = effectassets::LightTexturePainter::all();
  for (auto& asset : effectassets::GlitchTexturePainter::all()) assets.push_back(std::move(asset));
  for (auto& asset : effectassets::BokehKernelPainter::all()) assets.push_back(std::move(asset));
  for (const auto& asset : assets) {
    const auto folder = resources / asset.folder;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / asset.fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(asset.bytes.data()),
              static_cast<std::streamsize>(asset.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (folder / asset.fileName).c_str());
      return 1;
    }
  }
  return 0;
}
