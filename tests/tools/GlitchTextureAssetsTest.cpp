/*
 * Paints the textures again and compares them with the stored files, then compares the folder's
 * listing with the painted names, so a missing, changed or stray file fails. The other test opens
 * the stored profile pictures and looks for a dark pixel in each row.
 */
#include "GlitchTexturePainter.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using effectassets::GlitchTexturePainter;

std::filesystem::path glitchStoredPath(const effectassets::LightAsset& asset) {
  return testsupport::sourcePath("resources") / asset.folder / asset.fileName;
}

std::vector<std::uint8_t> glitchStored(const effectassets::LightAsset& asset) {
  std::ifstream in(glitchStoredPath(asset), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GlitchTextureAssets, TheFolderHoldsExactlyTheRegeneratedFiles) {
  // Both sets hold paths relative to resources, so they can be compared directly.
  std::set<std::filesystem::path> expected, present;
  for (const auto& asset : GlitchTexturePainter::all()) {
    SCOPED_TRACE(asset.fileName);
    EXPECT_TRUE(asset.bytes == glitchStored(asset))
        << "run build/tools/make-effect-assets after changing the painter";
    expected.insert(asset.folder / asset.fileName);
  }
  const auto resources = testsupport::sourcePath("resources");
  for (const auto& entry : std::filesystem::directory_iterator(resources / GlitchTexturePainter::kFolder))
    present.insert(std::filesystem::relative(entry.path(), resources));
  EXPECT_EQ(present, expected);
  // A set drops duplicates, so two assets with the same name would lower this count.
  EXPECT_EQ(expected.size(), 19u);
}

// The profile law reads one dark pixel or more per row over 1024 rows.
TEST(GlitchTextureAssets, EveryProfileHasADarkPixelInEachOf1024Rows) {
  for (const int number : GlitchTexturePainter::profileNumbers()) {
    const auto asset = GlitchTexturePainter::profile(number);
    SCOPED_TRACE(asset.fileName);
    // This reads the file from disk and not the painted bytes. An unreadable file gives an empty
    // picture, which the row count below rejects.
    const cv::Mat picture = cv::imread(glitchStoredPath(asset).string(), cv::IMREAD_COLOR);
    ASSERT_EQ(picture.rows, 1024);
    ASSERT_LE(picture.cols, picture.rows);
    int rowsWithoutDark = 0;
    for (int y = 0; y < picture.rows; ++y) {
      bool dark = false;
      // The scan of a row ends at its first dark pixel, judged by the red channel at index 2.
      for (int x = 0; x < picture.cols && !dark; ++x) dark = picture.at<cv::Vec3b>(y, x)[2] < 128;
      rowsWithoutDark += !dark;
    }
    EXPECT_EQ(rowsWithoutDark, 0);
  }
}

}  // namespace
