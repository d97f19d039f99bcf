/*
 * Checks the stored light textures and their icons in two ways. A few samples from each category
 * are painted again and compared byte for byte, while the complete set is checked by name alone,
 * by building each expected path and comparing it with the folders' contents.
 */
#include "LightTexturePainter.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using effectassets::LightCategory;
using effectassets::LightTexturePainter;

std::vector<std::uint8_t> stored(const effectassets::LightAsset& asset) {
  std::ifstream in(testsupport::sourcePath("resources") / asset.folder / asset.fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The index counts from zero, while the file names count from one: flare 25 is the file numbered
// 26.
struct Sample {
  LightCategory category;
  int index;
};

TEST(LightTextureAssets, RegeneratedTexturesAndIconsEqualTheStoredFiles) {
  // A built-in and a pack texture of each category, the last flare included.
  for (const auto sample : {Sample{LightCategory::Leak, 0}, Sample{LightCategory::Flare, 25},
                            Sample{LightCategory::Aurora, 4}, Sample{LightCategory::Bokeh, 11}}) {
    for (const auto& asset : {LightTexturePainter::texture(sample.category, sample.index),
                              LightTexturePainter::icon(sample.category, sample.index)}) {
      SCOPED_TRACE(asset.fileName);
      // A missing file reads as empty, so without this check an empty painting would equal it.
      EXPECT_FALSE(asset.bytes.empty());
      EXPECT_TRUE(asset.bytes == stored(asset))
          << "run build/tools/make-effect-assets after changing the painter";
    }
  }
}

TEST(LightTextureAssets, FoldersHoldExactlyTheGeneratedFiles) {
  std::set<std::filesystem::path> expected, present;
  for (const auto category :
       {LightCategory::Leak, LightCategory::Flare, LightCategory::Aurora, LightCategory::Bokeh}) {
    for (int index = 0; index < LightTexturePainter::textureCount(category); ++index) {
      const auto number = std::to_string(index + 1);
      // The first five textures of a category are in lights and the rest in the pack folder: index
      // 4 gives number 5 in lights, index 5 gives number 6 in the pack. Icons are in lights for
      // both.
      expected.insert(std::filesystem::path(index < 5 ? "lights" : "packs/light_textures") /
                      (LightTexturePainter::textureWord(category) + number + ".jpg"));
      expected.insert(std::filesystem::path("lights") /
                      (LightTexturePainter::iconWord(category) + number + ".jpg"));
    }
  }
  const auto resources = testsupport::sourcePath("resources");
  for (const auto* folder : {"lights", "packs/light_textures"})
    for (const auto& entry : std::filesystem::directory_iterator(resources / folder))
      present.insert(std::filesystem::relative(entry.path(), resources));
  EXPECT_EQ(present, expected);
  // There are 101 textures with one icon each, so 202 different paths. Two equal names would merge
  // in the set and lower the count.
  EXPECT_EQ(expected.size(), 2u * (25 + 26 + 25 + 25));
}

}  // namespace
