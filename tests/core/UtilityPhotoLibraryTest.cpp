/*
 * Runs the photo functions of oZUtility against a photo library described by a JSON manifest, so
 * no real photos are touched. A test installs its library as the shared one first, because both
 * the helpers and the code under test look assets up there. Loading and saving answer through
 * callbacks; the helpers turn each callback into a future and wait for it, so test bodies read as
 * plain sequential code. After a save, the tests look at the library's contents and at the
 * temporary folder to see what was stored and what was left behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;
using plat::Rect;
using plat::Value;
using plat::graphics::Image;
namespace photos = plat::photos;

namespace {

// An upper limit for a call that never answers; a call that does answer is not slowed by it.
constexpr auto kPatience = std::chrono::seconds(20);

// Waits for the one answer of an asynchronous call.
template <typename T>
T awaitAnswer(std::future<T> answer) {
  if (answer.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    // The failure is recorded without ending the test, so a value is still needed here. T must
    // therefore be default constructible, and callers go on with an empty result.
    return T{};
  }
  return answer.get();
}

struct SaveResult {
  bool success = false;
  std::string error;
};

class UtilityPhotoLibraryTest : public CoreServicesTest {
 protected:
  // The shared library and the settings outlive a single test, so both are put back here. The
  // library is released before the base class tears down, since its files lie under the test
  // folder.
  void TearDown() override {
    photos::PhotoLibrary::setShared(nullptr);
    oZSettings::getSettings().setExportResolutionType(2);
    CoreServicesTest::TearDown();
  }

  std::shared_ptr<photos::PhotoLibrary> useLibrary(const char* manifest) {
    fs::create_directories(folder / "library");
    // The folder is created first and given as the base of the library. The library replaces any
    // shared one, so assets fetched earlier belong to the old library.
    auto library =
        photos::PhotoLibrary::fromManifest(plat::Json::parse(manifest).value(), folder / "library");
    photos::PhotoLibrary::setShared(library);
    return library;
  }

  // Looks in the shared library, so useLibrary must have been called before.
  static oZUtility::AssetPtr asset(const std::string& identifier) {
    return photos::PhotoLibrary::shared()->fetchAssetsWithLocalIdentifiers({identifier}).firstObject();
  }

  static std::optional<Image> load(const std::string& identifier, Rect crop) {
    // The callback shares ownership of the promise, so an answer that arrives after the wait has
    // given up still finds it alive. A second answer would throw, since a promise can be set only
    // once.
    auto promise = std::make_shared<std::promise<std::optional<Image>>>();
    oZUtility::loadImageFromAssetAsyncCropRectCompletion(
        asset(identifier), crop,
        [promise](std::optional<Image> image) { promise->set_value(std::move(image)); });
    return awaitAnswer(promise->get_future());
  }

  static SaveResult save(std::vector<uint8_t> data, int format, const Value& metadata,
                         const std::optional<std::string>& album) {
    // Shared for the same reason as in load: the completion handler may run after this function
    // has returned.
    auto promise = std::make_shared<std::promise<SaveResult>>();
    oZUtility::saveImageDataFormatWithMetadataAlbumNameCompletionHandler(
        std::move(data), format, metadata, album, [promise](bool success, const std::string& error) {
          promise->set_value({success, error});
        });
    return awaitAnswer(promise->get_future());
  }

  static std::vector<uint8_t> encodedPicture(std::string_view type) {
    Image image(8, 6);
    // One flat colour is enough, since the tests look at type, metadata and count of the saved
    // files, not at their pixels.
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) image.setPixelAt(x, y, {200, 100, 50, 255});
    }
    auto destination = plat::imageio::ImageDestination::create(type);
    destination->addImage(image);
    return destination->finalize().value();
  }

  static Value metadata() {
    return Value::dictionary({{"{TIFF}", Value::dictionary({{"Software", "vorandel test"}})}});
  }

  // Temporary save files (and their folders) left behind.
  static std::vector<fs::path> leftovers() {
    // Only the top level is listed, and names are matched by prefix, so folders made for a save
    // are found as well as files.
    return plat::FileUtils::contentsOfDirectory(
        oZCommon::getTmpPathForFile(""), plat::FileUtils::Depth::Shallow,
        [](const fs::directory_entry& entry) {
          return entry.path().filename().string().starts_with("Save-");
        });
  }

  static std::vector<std::shared_ptr<const photos::Asset>> allAssets() {
    const auto result = photos::PhotoLibrary::shared()->fetchAssets();
    return {result.begin(), result.end()};
  }
};

TEST_F(UtilityPhotoLibraryTest, CloudTestAsksWithoutNetwork) {
  useLibrary(R"({"assets": [{"id": "here", "width": 40, "height": 30},
                            {"id": "cloud", "width": 40, "height": 30, "cloudOnly": true}]})");
  // The cloud-only asset must answer true and the local one false, so a function that gives one
  // fixed answer fails.
  for (const auto& [identifier, inCloud] :
       std::vector<std::pair<std::string, bool>>{{"here", false}, {"cloud", true}}) {
    auto promise = std::make_shared<std::promise<bool>>();
    oZUtility::isImageInCloudAsyncCompletion(asset(identifier),
                                             [promise](bool answer) { promise->set_value(answer); });
    EXPECT_EQ(awaitAnswer(promise->get_future()), inCloud) << identifier;
  }
}

TEST_F(UtilityPhotoLibraryTest, LoadedPhotosAreLimitedCroppedAndEnlarged) {
  useLibrary(R"({"assets": [{"id": "small", "width": 1000, "height": 800},
                            {"id": "wide", "width": 3000, "height": 1500},
                            {"id": "cloud", "width": 1000, "height": 800, "cloudOnly": true}]})");
  // The resolution behind a setting depends on the device, so the device is fixed before the
  // setting is relied on.
  useDevice("iPhone10,3", plat::InterfaceIdiom::Phone);
  oZSettings::getSettings().setExportResolutionType(0);  // 2048 on phones
  struct Case {
    const char* label;
    const char* asset;
    Rect crop;
    int width, height;
  };
  // The longer side of the cropped photo becomes 2048 and the other side follows in proportion.
  // The small photo gives 800 * 2048 / 1000 = 1638.4, so 1638. Its left half is 500 x 800, which
  // gives 500 * 2048 / 800 = 1280. The wide photo shrinks to 2048 x 1024. A crop that reaches
  // outside the photo is cut back to its edges before any scaling.
  const std::vector<Case> cases = {
      {"small photo enlarged", "small", {0, 0, 1, 1}, 2048, 1638},
      {"crop clamped to the whole photo", "small", {-0.1, -0.1, 1.5, 1.5}, 2048, 1638},
      {"left half, then enlarged", "small", {0, 0, 0.5, 1}, 1280, 2048},
      {"limited by the import resolution", "wide", {0, 0, 1, 1}, 2048, 1024},
      {"cloud photos are downloaded", "cloud", {0, 0, 1, 1}, 2048, 1638},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto image = load(c.asset, c.crop);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), (plat::Size{static_cast<double>(c.width), static_cast<double>(c.height)}));
    // The manifest names no picture files, so the expected grey is the library's own filling. The
    // middle pixel shows that real content arrived and not just an image of the right size.
    EXPECT_EQ(image->pixelAt(image->pixelWidth() / 2, image->pixelHeight() / 2),
              (plat::graphics::Rgba8{128, 128, 128, 255}));
  }
}

TEST_F(UtilityPhotoLibraryTest, UndeliverablePhotoLoadsAsNothing) {
  useLibrary(R"({"assets": [{"id": "broken", "width": 100, "height": 100, "fail": true}]})");
  // A failed delivery must still call the completion, with no image; otherwise the wait would run
  // out and report its own failure.
  EXPECT_FALSE(load("broken", {0, 0, 1, 1}).has_value());
}

TEST_F(UtilityPhotoLibraryTest, SavedImagesCarryMetadataExceptPNG) {
  useLibrary(R"({"assets": []})");
  struct Case {
    int format;
    std::string_view type;
    bool keepsMetadata;
  };
  for (const Case& c : std::vector<Case>{{oZUtility::kSaveFormatJPEG, plat::imageio::kTypeJpeg, true},
                                         {oZUtility::kSaveFormatPNG, plat::imageio::kTypePng, false}}) {
    SCOPED_TRACE(std::string(c.type));
    // The library keeps the photo saved in the previous round, so the count is taken relative to
    // this moment.
    const size_t before = allAssets().size();
    // The input is PNG data in both cases, so the JPEG case also shows that the data is encoded
    // anew in the requested format.
    const SaveResult result =
        save(encodedPicture(plat::imageio::kTypePng), c.format, metadata(), std::nullopt);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_TRUE(leftovers().empty());
    const auto assets = allAssets();
    ASSERT_EQ(assets.size(), before + 1);
    const auto& file = assets.back()->content().file;
    ASSERT_TRUE(file.has_value());
    const auto source = plat::imageio::ImageSource::createWithFile(*file);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->type(), c.type);
    // Compares two truth values: JPEG must carry the software tag and PNG must not have it.
    EXPECT_EQ(source->properties()["{TIFF}"]["Software"].asString() == "vorandel test", c.keepsMetadata);
  }
}

TEST_F(UtilityPhotoLibraryTest, AlbumIsMadeOnceAndFoundByTitle) {
  useLibrary(R"({"assets": []})");
  const std::string title = "Vorandel X";
  EXPECT_EQ(oZUtility::fetchAssetCollectionWithAlbumName(title), nullptr);
  // The first save has to create the album and the second has to find it again. One album holding
  // two photos at the end proves both.
  for (int round = 0; round < 2; ++round) {
    const SaveResult result =
        save(encodedPicture(plat::imageio::kTypeJpeg), oZUtility::kSaveFormatJPEG, metadata(), title);
    ASSERT_TRUE(result.success) << result.error;
  }
  const auto albums = photos::PhotoLibrary::shared()->fetchAssetCollections(
      photos::AssetCollectionType::Album, photos::AssetCollectionSubtype::AlbumRegular);
  ASSERT_EQ(albums.count(), 1u);
  for (const auto& made : albums) EXPECT_EQ(made->localizedTitle(), title);
  const auto album = oZUtility::fetchAssetCollectionWithAlbumName(title);
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(photos::PhotoLibrary::shared()->fetchAssetsInAssetCollection(*album).count(), 2u);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(UtilityPhotoLibraryTest, AlbumTitlesWithQuotesAreMatchedExactly) {
  // The quote in the title must not end or break the search text, and the shorter title "Tom" must
  // not be taken for a match.
  useLibrary(R"({"assets": [], "albums": [{"id": "q", "title": "Tom's", "kind": "regular"},
                                            {"id": "p", "title": "Tom", "kind": "regular"}]})");
  const auto album = oZUtility::fetchAssetCollectionWithAlbumName("Tom's");
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->localIdentifier(), "q");
}

TEST_F(UtilityPhotoLibraryTest, FailuresAreReportedAndLeaveNoTemporaryFile) {
  useLibrary(R"({"authorization": "denied", "assets": []})");
  struct Case {
    const char* label;
    std::vector<uint8_t> data;
    int format;
    std::optional<std::string> album;
  };
  // The failures come from different places: the library refuses to make the album or to take the
  // photo, the bytes cannot be read as an image, or the format number is not one the save knows.
  // The last two fail whatever the library allows.
  const std::vector<Case> cases = {
      {"album cannot be made", encodedPicture(plat::imageio::kTypePng), oZUtility::kSaveFormatPNG,
       "New album"},
      {"library refuses the photo", encodedPicture(plat::imageio::kTypePng), oZUtility::kSaveFormatPNG,
       std::nullopt},
      {"data is no image", {1, 2, 3, 4}, oZUtility::kSaveFormatJPEG, std::nullopt},
      {"unknown format", encodedPicture(plat::imageio::kTypePng), 7, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SaveResult result = save(c.data, c.format, Value(), c.album);
    EXPECT_FALSE(result.success);
    // A failure must come with a message, and the temporary file must be gone on these paths just
    // as after a successful save.
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(leftovers().empty());
  }
}

}  // namespace
