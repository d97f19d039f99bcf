/*
 * Checks how the image manager answers requests for pictures: how often, in what order, at which
 * size and with what information. Each test describes its assets in a small JSON manifest,
 * including delays, failures and cloud-only storage, and open() builds the library and manager
 * from it. Requests then collect their answers in an Answers object. Since answers arrive on the
 * main queue, a test has to wait with waitFor() or settle() before looking at them, and it uses
 * advance() to let an asset's delay pass.
 */
#include "PhotosTestSupport.h"
#include "platform/foundation/Json.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/photos/CachingImageManager.h"
#include "platform/photos/ImageManager.h"

#include <mutex>

using namespace plat;
using namespace plat::photos;
using photostest::PhotosTest;

namespace {

// One call of a result handler. The picture is empty when the request failed, and info then tells
// why.
struct Answer {
  std::optional<graphics::Image> image;
  Value info;
  bool degraded() const { return info[kImageResultIsDegradedKey].asBool(); }
};

// Collects a request's answers; they come on the main queue.
struct Answers {
  std::vector<Answer> list;
  // The handler keeps a pointer to this object, so it must stay in place and outlive every answer
  // still to come.
  ImageManager::ImageResultHandler handler() {
    return [this](std::optional<graphics::Image> image, const Value& info) {
      list.push_back({std::move(image), info});
    };
  }
  // Final means the last answer is not marked degraded. A failure without a picture counts as
  // well, so tests can wait for either outcome.
  bool hasFinal() const { return !list.empty() && !list.back().degraded(); }
};

class ImageManagerTest : public PhotosTest {
 protected:
  // Has to run before asset() or any request, as library and manager are null until then. Files
  // named in the manifest must already be written.
  void open(const std::string& manifestJson) {
    library = libraryFrom(*Json::parse(manifestJson));
    ASSERT_TRUE(library);
    manager = std::make_shared<CachingImageManager>(library, DispatchQueue::main());
  }
  std::shared_ptr<const Asset> asset(const std::string& id) const {
    return library->fetchAssetsWithLocalIdentifiers({id}).firstObject();
  }
  ImageRequestOptions options(ImageRequestDeliveryMode mode, bool network = false) const {
    ImageRequestOptions result;
    result.deliveryMode = mode;
    result.networkAccessAllowed = network;
    return result;
  }

  std::shared_ptr<PhotoLibrary> library;
  std::shared_ptr<CachingImageManager> manager;
};

TEST_F(ImageManagerTest, OpportunisticDeliversDegradedThenFinalInOrder) {
  open(
      R"({"assets": [{"id": "slow", "width": 800, "height": 600, "color": [10, 20, 30, 255], "delay": 2}]})");
  Answers answers;
  const ImageRequestId id =
      manager->requestImageForAsset(asset("slow"), {200, 200}, ImageContentMode::AspectFit,
                                    options(ImageRequestDeliveryMode::Opportunistic), answers.handler());
  EXPECT_GT(id, 0);
  ASSERT_TRUE(waitFor([&] { return !answers.list.empty(); }));
  // Lets everything that is ready run first. If there is still one answer after that, the final
  // picture is really held back and not just slow to arrive.
  settle();
  ASSERT_EQ(answers.list.size(), 1u) << "the final picture waits for the asset's delay";
  EXPECT_TRUE(answers.list[0].degraded());
  ASSERT_TRUE(answers.list[0].image);
  // The early picture may be at most a quarter of the 200 asked for.
  EXPECT_LE(answers.list[0].image->pixelWidth(), 50);

  advance(2.0);
  ASSERT_TRUE(waitFor([&] { return answers.hasFinal(); }));
  ASSERT_EQ(answers.list.size(), 2u);
  const Answer& final = answers.list[1];
  ASSERT_TRUE(final.image);
  // Fitting takes the smaller of 200 / 800 and 200 / 600, which is 0.25, so 800 by 600 becomes 200
  // by 150.
  EXPECT_EQ(final.image->pixelWidth(), 200);
  EXPECT_EQ(final.image->pixelHeight(), 150);
  EXPECT_EQ(final.image->pixelAt(0, 0), (graphics::Rgba8{10, 20, 30, 255}));
  EXPECT_EQ(final.info[kImageResultRequestIdKey].asInt(), id);
}

TEST_F(ImageManagerTest, TargetSizeAndContentModeGiveTheFinalSize) {
  open(R"({"assets": [{"id": "wide", "width": 800, "height": 400}]})");
  struct Case {
    ImageTargetSize target;
    ImageContentMode mode;
    int width;
    int height;
  };
  // For the 800 by 400 asset, fit uses the smaller scale, 0.25, and fill the larger, 0.5, which
  // gives 400 by 200 without cropping to the target. A target larger than the asset does not
  // enlarge it.
  for (const Case& c : {Case{{200, 200}, ImageContentMode::AspectFit, 200, 100},
                        Case{{200, 200}, ImageContentMode::AspectFill, 400, 200},
                        Case{{4000, 4000}, ImageContentMode::AspectFit, 800, 400},
                        Case{kMaximumImageSize, ImageContentMode::AspectFit, 800, 400}}) {
    Answers answers;
    manager->requestImageForAsset(asset("wide"), c.target, c.mode,
                                  options(ImageRequestDeliveryMode::HighQualityFormat), answers.handler());
    ASSERT_TRUE(waitFor([&] { return answers.hasFinal(); }));
    ASSERT_EQ(answers.list.size(), 1u) << "high quality delivers once";
    ASSERT_TRUE(answers.list[0].image);
    EXPECT_EQ(answers.list[0].image->pixelWidth(), c.width);
    EXPECT_EQ(answers.list[0].image->pixelHeight(), c.height);
  }
}

TEST_F(ImageManagerTest, CancelledRequestAnswersNoMore) {
  open(R"({"assets": [{"id": "slow", "width": 80, "height": 60, "delay": 1}]})");
  Answers answers;
  const ImageRequestId id =
      manager->requestImageForAsset(asset("slow"), {20, 20}, ImageContentMode::AspectFill,
                                    options(ImageRequestDeliveryMode::Opportunistic), answers.handler());
  ASSERT_TRUE(waitFor([&] { return !answers.list.empty(); }));
  // Cancelled between the degraded and the final answer. Five seconds go well past the asset's
  // delay of one, so a final picture that was still on its way would show up.
  manager->cancelImageRequest(id);
  advance(5.0);
  settle();
  EXPECT_EQ(answers.list.size(), 1u);
}

TEST_F(ImageManagerTest, CloudOnlyAssetsNeedNetworkAccess) {
  open(R"({"assets": [{"id": "cloud", "width": 80, "height": 60, "cloudOnly": true, "downloadDelay": 3}]})");
  // Without network access the first answer is already the final one: no picture, not even a
  // degraded one, and the flag that says the asset is in the cloud.
  Answers offline;
  manager->requestImageForAsset(asset("cloud"), {20, 20}, ImageContentMode::AspectFill,
                                options(ImageRequestDeliveryMode::Opportunistic, false), offline.handler());
  ASSERT_TRUE(waitFor([&] { return offline.hasFinal(); }));
  ASSERT_EQ(offline.list.size(), 1u);
  EXPECT_FALSE(offline.list[0].image);
  EXPECT_TRUE(offline.list[0].info[kImageResultIsInCloudKey].asBool());

  Answers online;
  manager->requestImageForAsset(asset("cloud"), {20, 20}, ImageContentMode::AspectFill,
                                options(ImageRequestDeliveryMode::HighQualityFormat, true), online.handler());
  settle();
  EXPECT_TRUE(online.list.empty()) << "the download takes its time";
  // Exactly the download delay, so the picture must be ready once the full time has passed.
  advance(3.0);
  ASSERT_TRUE(waitFor([&] { return online.hasFinal(); }));
  EXPECT_TRUE(online.list[0].image);
  EXPECT_TRUE(online.list[0].info[kImageResultIsInCloudKey].asBool());
}

TEST_F(ImageManagerTest, FailingAssetRecoversAfterItsFailures) {
  open(
      R"({"assets": [{"id": "flaky", "width": 8, "height": 8, "failures": 2}, {"id": "broken", "width": 8, "height": 8, "fail": true}]})");
  // Waits for the final answer before returning, because the handler points at the local Answers;
  // the result is handed back as a copy.
  auto attempt = [&](const std::string& id) {
    Answers answers;
    manager->requestImageForAsset(asset(id), {8, 8}, ImageContentMode::AspectFit,
                                  options(ImageRequestDeliveryMode::Opportunistic), answers.handler());
    EXPECT_TRUE(waitFor([&] { return answers.hasFinal(); }));
    return answers.list.back();
  };
  // Each request may use up only one of the two failures, so the first two attempts fail and the
  // third gets the picture.
  for (int i = 0; i < 2; ++i) {
    const Answer failed = attempt("flaky");
    EXPECT_FALSE(failed.image);
    EXPECT_TRUE(failed.info.contains(kImageErrorKey));
  }
  EXPECT_TRUE(attempt("flaky").image);
  // Asked twice to show that this asset, unlike the flaky one, does not recover.
  EXPECT_FALSE(attempt("broken").image);
  EXPECT_FALSE(attempt("broken").image);
}

TEST_F(ImageManagerTest, FilePhotosArriveUprightAndAsData) {
  graphics::Image stored(40, 20);
  // A single red pixel in the stored top-left corner shows which way the picture is turned.
  stored.setPixelAt(0, 0, {255, 0, 0, 255});
  // The file is a PNG despite the variable's name. Being lossless, it keeps the red pixel exact.
  auto jpeg = imageio::ImageDestination::create(imageio::kTypePng);
  ASSERT_TRUE(jpeg);
  // Orientation 6 means the picture is turned a quarter clockwise for display, so 40 by 20 becomes
  // 20 by 40.
  jpeg->addImage(stored, Value::dictionary({{"Orientation", 6}}));
  ASSERT_TRUE(jpeg->finalizeToFile(folder / "turned.png"));
  open(R"({"assets": [{"id": "turned", "file": "turned.png"}, {"id": "made", "width": 3, "height": 2}]})");
  EXPECT_EQ(asset("turned")->pixelWidth(), 20) << "asset sizes are upright";
  EXPECT_EQ(asset("turned")->pixelHeight(), 40);

  Answers answers;
  manager->requestImageForAsset(asset("turned"), kMaximumImageSize, ImageContentMode::AspectFit,
                                options(ImageRequestDeliveryMode::HighQualityFormat), answers.handler());
  ASSERT_TRUE(waitFor([&] { return answers.hasFinal(); }));
  ASSERT_TRUE(answers.list[0].image);
  EXPECT_EQ(answers.list[0].image->pixelWidth(), 20);
  // Turning clockwise moves stored (x, y) to (20 - 1 - y, x), so the red corner at (0, 0) ends up
  // at (19, 0).
  EXPECT_EQ(answers.list[0].image->pixelAt(19, 0), (graphics::Rgba8{255, 0, 0, 255}));

  struct Data {
    std::optional<std::vector<uint8_t>> bytes;
    std::string type;
    int orientation = 0;
  };
  // The data request reports the orientation and leaves the turning to the caller, unlike the
  // image request above. The asset without a file still comes as PNG data, with 1 for upright.
  for (const auto& [id, type, orientation] :
       {std::tuple{"turned", "public.png", 6}, std::tuple{"made", "public.png", 1}}) {
    // Empty until the handler has run, which keeps "no answer yet" apart from an answer without
    // bytes.
    std::optional<Data> data;
    manager->requestImageDataForAsset(asset(id), options(ImageRequestDeliveryMode::HighQualityFormat),
                                      [&](std::optional<std::vector<uint8_t>> bytes,
                                          const std::string& dataType, int dataOrientation, const Value&) {
                                        data = Data{std::move(bytes), dataType, dataOrientation};
                                      });
    ASSERT_TRUE(waitFor([&] { return data.has_value(); }));
    ASSERT_TRUE(data->bytes);
    EXPECT_EQ(data->type, type);
    EXPECT_EQ(data->orientation, orientation);
  }
}

TEST_F(ImageManagerTest, CachedPicturesAnswerAtOnceAsFinal) {
  open(
      R"({"assets": [{"id": "slow", "width": 80, "height": 60, "delay": 5}, {"id": "other", "width": 8, "height": 8}]})");
  const ImageTargetSize thumb{40, 40};
  // Uses the same size and content mode as the caching call below, so that the cached picture fits
  // the request.
  const auto request = [&](Answers& answers) {
    manager->requestImageForAsset(asset("slow"), thumb, ImageContentMode::AspectFill,
                                  options(ImageRequestDeliveryMode::Opportunistic), answers.handler());
  };
  manager->startCachingImagesForAssets({asset("slow"), asset("other")}, thumb, ImageContentMode::AspectFill,
                                       {});
  // The test has not advanced the time, so caching must not wait for the five-second delay of the
  // slow asset.
  ASSERT_TRUE(waitFor([&] { return manager->cachedImageCount() == 2; }));

  Answers cached;
  request(cached);
  ASSERT_TRUE(waitFor([&] { return cached.hasFinal(); }));
  EXPECT_EQ(cached.list.size(), 1u) << "no degraded picture, no delay";

  // Drops only the slow asset's picture; the other one stays, so the count goes from 2 to 1.
  manager->stopCachingImagesForAssets({asset("slow")}, thumb, ImageContentMode::AspectFill, {});
  EXPECT_EQ(manager->cachedImageCount(), 1u);
  Answers uncached;
  request(uncached);
  ASSERT_TRUE(waitFor([&] { return !uncached.list.empty(); }));
  // With its cached picture gone, the same request starts with a degraded answer again.
  EXPECT_TRUE(uncached.list[0].degraded());
  manager->stopCachingImagesForAllAssets();
  EXPECT_EQ(manager->cachedImageCount(), 0u);
}

}  // namespace
