/*
 * Checks a layer's life outside memory: its keyed archive, its versioned files in the session
 * folder, its project JSON and the half-size copy kept beside its pixels. A fixture points
 * process-wide paths at a temporary folder, so each test starts with an empty session. Most file
 * tests write with one layer and read with a second that shares only the layer ID, so nothing
 * passes between them except through disk. Tests that need pixels on the GPU skip themselves when
 * no device exists, while the rest run without one.
 */
#include <gtest/gtest.h>
#include <limits>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPStoredLayerPixels.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/RasterCodec.h"
#include "shapes/KPShapeData.h"
#include "support/ArchiveKeys.h"
#include "support/TempDir.h"
#include "text/KPTextData.h"

namespace fs = std::filesystem;
using plat::Value;

namespace {

// Paths, session name and the ID manager are process-wide, so tests built on this fixture cannot
// share a process in parallel threads. TearDown puts the paths and session back to empty values so
// that later tests do not write into a deleted folder.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(folder.path());
    oZCommon::setRedirectDir({});
    oZCommon::setSessionFolder("SESSION-L");
    // The folder must exist before a test runs, because touch() opens plain output streams and
    // those do not create directories. The paths are set first so that it is made inside the
    // temporary folder.
    fs::create_directories(oZCommon::getLibraryFolder(true));
    // Keeps IDs handed out by an earlier test from carrying over. Some tests below expect layer ID
    // 0 from a newly made layer.
    KPIDManager::getIDManager().reset();
  }
  void TearDown() override {
    KPIDManager::getIDManager().reset();
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
  }

  static fs::path sessionFile(const std::string& name) {
    return oZCommon::getLibraryPathForFileForSession(name, true);
  }
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  // Its single byte is no valid picture or property list, which some tests use as damaged input.
  static void touch(const std::string& name) { std::ofstream(sessionFile(name)) << "x"; }

  // Directory iteration has no specified order, so the names are sorted. Expected lists in the
  // tests must therefore be written in byte order, for example "layerImage_1_1" before
  // "layerImage_1_2.hidden".
  static std::vector<std::string> sessionFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(oZCommon::getLibraryFolder(true)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static bool gpuAvailable() {
    const auto context = KPMetalContext::defaultContext();
    return context && context->device();
  }

  // The image's bytes once the GPU work queued for it is done.
  static std::vector<uint8_t> bytesOf(const std::shared_ptr<KPMetalImage>& image) {
    // A null image and an image without readable pixels both give an empty vector. Two empty
    // vectors compare equal, so callers assert that one side is not empty before they compare.
    const auto pixels = image ? image->getPixelRepresentation() : nullptr;
    if (!pixels) return {};
    return std::vector<uint8_t>(
        pixels->pixelArray(), pixels->pixelArray() + size_t(pixels->width()) * size_t(pixels->height()) * 4);
  }

  // Colour varies per pixel; the left column is fully transparent, the rest
  // has graded alpha.
  static oZImage patterned(int width, int height) {
    oZImage image(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t* p = image.getPixelY(x, y);
        // At 16 x 8 no channel overflows: red ends at 40 + 150 = 190 and alpha at 50 + 140 = 190.
        // Larger images wrap modulo 256, so red at x = 40 is 440 - 256 = 184. That is harmless,
        // since the expected image comes from the same formula.
        p[0] = static_cast<uint8_t>(40 + x * 10);
        p[1] = static_cast<uint8_t>(200 - y * 10);
        p[2] = 90;
        p[3] = x == 0 ? 0 : static_cast<uint8_t>(50 + y * 20);
      }
    }
    return image;
  }

  static plat::KeyedUnarchiver::Options layerOptions() {
    // The class has to be registered before decoding and also be on the allowed list. The list
    // names both the fixed and mutable container classes, so an archive may use either kind for
    // its attributes.
    KPLayer::registerArchiveClass();
    plat::KeyedUnarchiver::Options options;
    options.allowedClasses = {KPLayer::kClassName, KPShadowParams::kClassName};
    for (auto name : {plat::ArchiveClass::kNumber, plat::ArchiveClass::kString, plat::ArchiveClass::kArray,
                      plat::ArchiveClass::kMutableArray, plat::ArchiveClass::kDictionary,
                      plat::ArchiveClass::kMutableDictionary})
      options.allowedClasses.emplace(name);
    return options;
  }

  testsupport::TempDir folder;
};

oZBlendInfo samplePlacement() {
  // These fractions are sums of powers of two and so exact in binary floating point. They survive
  // a trip through float or text without rounding, which lets the tests compare placements for
  // equality.
  return oZBlendInfo{{0.5, 0.25}, {0.125, 0.375}, 0.75f, 0.5f, oZBlendModeScreen};
}

}  // namespace

// Fixes the order of the archive's keys as well as their values, so adding, renaming or moving a
// key fails here even if the layer still decodes to the same state.
TEST_F(LayerTest, ArchiveHasItsKeysInOrderAndRoundTrips) {
  KPLayer layer;
  layer.setLayerID(7);
  layer.setEditSequence(3);
  layer.setBlendInfo(samplePlacement());
  layer.setHidden(true);
  auto shadow = std::make_shared<KPShadowParams>();
  shadow->setBlurRadius(9);
  layer.setShadowParams(shadow);
  layer.setAttributes(Value::dictionary({{"adjustmentParams", Value::dictionary({{"objectType", 4}})}}));

  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(layer);
  ASSERT_TRUE(archive.has_value());
  const auto keys = documenttest::archivedRootKeys(*archive);
  std::vector<std::string> names;
  for (const auto& [key, value] : keys) names.push_back(key);
  EXPECT_EQ(names, (std::vector<std::string>{"layerID", "editSequence", "alpha", "angle", "scaleX", "scaleY",
                                             "offsetX", "offsetY", "blendMode", "hidden", "shadowParams",
                                             "attributes"}));
  // Stops the test before the indexed reads below if the count is wrong. The indexes follow the
  // name list above: 4 is "scaleX" and 9 is "hidden".
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys[0].second, Value(7));
  EXPECT_EQ(keys[1].second, Value(3));
  EXPECT_EQ(keys[4].second, Value(0.5f));
  EXPECT_EQ(keys[9].second, Value(true));

  const auto decoded = plat::KeyedUnarchiver::unarchiveObjectOfType<KPLayer>(*archive, layerOptions());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->layerID(), 7);
  EXPECT_EQ(decoded->editSequence(), 3);
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(decoded->blendInfo(), samplePlacement()));
  EXPECT_TRUE(decoded->hidden());
  ASSERT_TRUE(decoded->shadowParams());
  EXPECT_FLOAT_EQ(decoded->shadowParams()->blurRadius(), 9);
  EXPECT_EQ(decoded->attributes(), layer.attributes());
  // Follows from the attributes alone: objectType 4 lies in the accepted range of 1 to 17, so the
  // kind survives without a key of its own.
  EXPECT_TRUE(decoded->isAdjustment());
  // None of the twelve keys holds pixels. A decoded layer has no image until its files are read
  // separately.
  EXPECT_FALSE(decoded->image());

  // A layer without shadow or attributes decodes to none and to an empty dictionary.
  KPLayer plain;
  const auto plainArchive = plat::KeyedArchiver::archivedDataWithRootObject(plain);
  ASSERT_TRUE(plainArchive.has_value());
  const auto plainDecoded =
      plat::KeyedUnarchiver::unarchiveObjectOfType<KPLayer>(*plainArchive, layerOptions());
  ASSERT_TRUE(plainDecoded);
  EXPECT_FALSE(plainDecoded->shadowParams());
  EXPECT_EQ(plainDecoded->attributes(), Value::dictionary());
}

TEST_F(LayerTest, FileNamesAreVersionedAndReadersTakeTheNewestVersionNotAbove) {
  KPLayer layer;
  layer.setLayerID(12);
  layer.setEditSequence(3);
  // Image and mask names end in the edit sequence, but the attributes name carries only the layer
  // ID. Undo steps can thus have their own pixels, while one attributes file is shared by them.
  EXPECT_EQ(layer.getImagePathForWrite(), sessionFile("layerImage_12_3"));
  EXPECT_EQ(layer.getMaskPathForWrite(), sessionFile("layerMask_12_3"));
  EXPECT_EQ(layer.getAttributesPath(), sessionFile("layerAttributes_12"));

  // Two of these names are decoys. "layerImage_5_2" belongs to another layer, and
  // "layerImage_12_02" has a leading zero that a number parser would read as version 2; neither
  // may be picked for layer 12.
  for (const char* name :
       {"layerImage_12_1", "layerImage_12_3", "layerMask_12_1", "layerImage_5_2", "layerImage_12_02"})
    touch(name);
  struct Case {
    int32_t sequence;
    std::optional<std::string> image;
    std::optional<std::string> mask;
  };
  // Image and mask are looked up independently. At sequence 2, image version 3 is too new and the
  // decoys do not count, so version 1 is chosen. At sequence 3 the image is version 3 while the
  // mask is still version 1. A negative sequence gives no path at all.
  const Case cases[] = {
      {3, "layerImage_12_3", "layerMask_12_1"},
      {2, "layerImage_12_1", "layerMask_12_1"},
      {0, "layerImage_12_0", "layerMask_12_0"},  // nothing at or below: version 0's name
      {-1, std::nullopt, std::nullopt},
      // A damaged stack's huge sequence is found at once, not by stepping down.
      {std::numeric_limits<int32_t>::max(), "layerImage_12_3", "layerMask_12_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    layer.setEditSequence(c.sequence);
    const auto image = layer.getImagePathForRead();
    const auto mask = layer.getMaskPathForRead();
    // Presence is asserted before the values are compared, so neither optional is dereferenced
    // when only one side has a path.
    ASSERT_EQ(image.has_value(), c.image.has_value());
    ASSERT_EQ(mask.has_value(), c.mask.has_value());
    if (c.image) {
      EXPECT_EQ(*image, sessionFile(*c.image));
    }
    if (c.mask) {
      EXPECT_EQ(*mask, sessionFile(*c.mask));
    }
  }
  layer.setEditSequence(3);
  // These queries look for the exact version, unlike the read paths. Mask version 1 is what
  // getMaskPathForRead returns at sequence 3, yet hasMask is false because there is no
  // "layerMask_12_3".
  EXPECT_TRUE(layer.hasImage());
  EXPECT_FALSE(layer.hasMask());
}

// Hiding is per layer and per current version, but unhiding covers the whole session folder. Code
// that hides several layers cannot bring back just one of them through unhideData.
TEST_F(LayerTest, HiddenFilesOfEveryLayerComeBackAndDisposeRemovesOnlyTheCurrentVersion) {
  KPLayer a;
  a.setLayerID(1);
  a.setEditSequence(2);
  KPLayer b;
  b.setLayerID(2);
  for (const char* name : {"layerImage_1_2", "layerMask_1_2", "layerAttributes_1", "layerImage_1_1",
                           "layerImage_2_0", "layerAttributes_2"})
    touch(name);

  // Layer a is at sequence 2, so only its version 2 pixels and its attributes gain the ".hidden"
  // suffix. "layerImage_1_1" is an older version and keeps its name.
  a.hideData();
  b.hideData();  // b has no mask file: nothing to rename for it
  EXPECT_EQ(sessionFiles(), (std::vector<std::string>{"layerAttributes_1.hidden", "layerAttributes_2.hidden",
                                                      "layerImage_1_1", "layerImage_1_2.hidden",
                                                      "layerImage_2_0.hidden", "layerMask_1_2.hidden"}));
  a.unhideData();  // restores b's files too
  EXPECT_EQ(sessionFiles(),
            (std::vector<std::string>{"layerAttributes_1", "layerAttributes_2", "layerImage_1_1",
                                      "layerImage_1_2", "layerImage_2_0", "layerMask_1_2"}));

  // Removes image and mask of version 2 only; the older image and the attributes stay. The full
  // dispose on b below also takes its attributes file, and leaves layer a's files alone.
  a.disposeImageAndMask();
  EXPECT_EQ(sessionFiles(), (std::vector<std::string>{"layerAttributes_1", "layerAttributes_2",
                                                      "layerImage_1_1", "layerImage_2_0"}));
  b.dispose();
  EXPECT_EQ(sessionFiles(), (std::vector<std::string>{"layerAttributes_1", "layerImage_1_1"}));
}

TEST_F(LayerTest, AttributesFileHoldsOnlyLayersWithContentAndItemsComeBackFromTheirArchives) {
  KPLayer layer;
  layer.setLayerID(4);
  touch("layerAttributes_4");
  // Having nothing to write counts as success. The existing file is deleted rather than left,
  // since a later read would otherwise bring back content the layer no longer has.
  EXPECT_TRUE(layer.serializeAttributes());
  EXPECT_FALSE(fs::exists(layer.getAttributesPath()));  // no content: a stale file goes

  // Items go through their own class first so that the expected value has the form getData gives.
  // A hand-written dictionary could differ from what is read back in fields the class fills in.
  const Value text = Value::array(
      {KPTextData::fromData(Value::dictionary({{"text", "hello"}, {"scale", 0.25}}))->getData()});
  const Value shapes = Value::array(
      {KPShapeData::fromData(
           Value::dictionary({{"shapeID", 3}, {"scale", 0.5}, {"shadowColor", Value::array({0, 0, 0, 255})}}))
           ->getData()});
  layer.setTextData(text);
  layer.setShapeData(shapes);
  ASSERT_TRUE(layer.serializeAttributes());
  // Reads the raw property list instead of going through a layer, to fix the stored form. In
  // memory the items are arrays, on disk they are data, and deserializeAttributes has to turn them
  // back.
  const auto stored = plat::PropertyList::read(layer.getAttributesPath());
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->find("textData")->isData());  // kept as keyed archives
  EXPECT_TRUE(stored->find("shapeData")->isData());

  KPLayer reread;
  reread.setLayerID(4);
  reread.deserializeAttributes();
  EXPECT_EQ(reread.textData(), text);
  EXPECT_EQ(reread.shapeData(), shapes);
  EXPECT_TRUE(reread.hasText());

  // An empty optional removes the key itself rather than storing an empty value under it, so
  // hasText and the attributes dictionary stay in agreement.
  reread.setTextData(std::nullopt);
  EXPECT_FALSE(reread.hasText());
  EXPECT_FALSE(reread.attributes().contains("textData"));

  // An archive that does not decode leaves no items; an unreadable file empty attributes.
  ASSERT_TRUE(plat::PropertyList::write(
      Value::dictionary({{"textData", Value::data("junk", 4)}, {"other", 1}}), layer.getAttributesPath()));
  // Damage is contained to the entry it affects: "textData" is dropped, while the unrelated
  // "other" key survives.
  reread.deserializeAttributes();
  EXPECT_EQ(reread.attributes(), Value::dictionary({{"other", 1}}));
  std::ofstream(layer.getAttributesPath(), std::ios::trunc) << "not a plist";
  // The layer still holds {"other": 1} from the previous read. An unreadable file must clear that,
  // not leave the old attributes in place.
  reread.deserializeAttributes();
  EXPECT_EQ(reread.attributes(), Value::dictionary());
}

TEST_F(LayerTest, AdjustmentNeedsAKnownKind) {
  struct Case {
    Value params;
    bool adjustment;
  };
  // Accepted kinds are the integers 1 to 17, so 0 and 18 test both sides of the range. The text
  // "3" is refused although its number would fit, and parameters that are no dictionary count as
  // no adjustment instead of failing.
  const Case cases[] = {
      {Value::dictionary({{"objectType", 1}}), true},
      {Value::dictionary({{"objectType", 17}}), true},
      {Value::dictionary({{"objectType", 0}}), false},
      {Value::dictionary({{"objectType", 18}}), false},
      {Value::dictionary({{"objectType", "3"}}), false},
      {Value::dictionary(), false},
      {Value(5), false},
  };
  for (const Case& c : cases) {
    KPLayer layer;
    layer.setAttributes(Value::dictionary({{"adjustmentParams", c.params}}));
    EXPECT_EQ(layer.isAdjustment(), c.adjustment);
  }
}

// Colour and alpha are stored in separate files, so colour under zero alpha is kept. Pixel (0, 0)
// has alpha 0 but must still come back near 40, 200, 90; multiplying colour by alpha on the way
// would turn it black.
TEST_F(LayerTest, PixelsSurviveTheirFilesWithColourUnderTransparentPixels) {
  if (!gpuAvailable()) GTEST_SKIP() << "no headless GPU";
  const auto layer = KPLayer::initWithPixels(patterned(16, 8));
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->layerID(), 0);
  ASSERT_TRUE(layer->halfImage());
  EXPECT_EQ(layer->halfImage()->size(), (plat::Size{8, 4}));
  // Must come before serialize, because the sequence becomes part of the file names. The rereading
  // layer at sequence 4 finds these files as the newest version not above its own.
  layer->setEditSequence(1);
  ASSERT_TRUE(layer->serialize());
  EXPECT_TRUE(layer->hasImage());
  EXPECT_TRUE(layer->hasMask());

  KPLayer reread;
  reread.setLayerID(layer->layerID());
  reread.setEditSequence(4);  // finds version 1
  ASSERT_TRUE(reread.deserialize());
  const auto pixels = reread.image()->getPixelRepresentation();
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->size(), (plat::Size{16, 8}));
  const oZImage expected = patterned(16, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t* got = pixels->getPixelY(x, y);
      const uint8_t* want = const_cast<oZImage&>(expected).getPixelY(x, y);
      EXPECT_EQ(got[3], want[3]) << x << "," << y;                                    // the mask is lossless
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 12) << x << "," << y;  // JPEG
    }
  }

  // Reading the image alone keeps the working copy and leaves alpha opaque.
  const auto working = KPMetalImage::createWithSize({16, 8});
  reread.setEditedImage(working);
  // The image file has no alpha, so pixel (0, 0), transparent in the pattern, reads as 255 here.
  // The working copy is compared by pointer: it must be the same object, not an equal one.
  ASSERT_TRUE(reread.deserializeLayerImageAndUpdate(false));
  EXPECT_EQ(reread.editedImage(), working);
  EXPECT_EQ(reread.image()->getPixelRepresentation()->getPixelY(0, 0)[3], 255);

  // Without a mask file the layer is opaque.
  layer->removeMaskFile();
  // False does not mean that nothing was loaded. The image is there and opaque; the result only
  // tells that the stored layer was incomplete, so callers cannot take it as a sign of a null
  // image.
  ASSERT_FALSE(reread.deserialize());
  const auto opaque = reread.image()->getPixelRepresentation();
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->getPixelY(0, 0)[3], 255);
}

TEST_F(LayerTest, MissingImageGivesTheBlackPlaceholder) {
  if (!gpuAvailable()) GTEST_SKIP() << "no headless GPU";
  KPLayer layer;
  layer.setLayerID(3);
  // A negative sequence has no read path, so deserialize goes to the placeholder without looking
  // at a file. The layer still ends up with an image, 1024 x 1024 and opaque black.
  layer.setEditSequence(-1);
  EXPECT_FALSE(layer.deserialize());
  ASSERT_TRUE(layer.image());
  EXPECT_EQ(layer.image()->size(), (plat::Size{1024, 1024}));
  const auto pixels = layer.image()->getPixelRepresentation();
  ASSERT_TRUE(pixels);
  const uint8_t* p = pixels->getPixelY(500, 500);
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 0, 255}));

  // A file that is no picture is treated as missing, not trusted.
  layer.setEditSequence(0);
  touch("layerImage_3_0");
  EXPECT_FALSE(layer.deserialize());
  EXPECT_EQ(layer.image()->size(), (plat::Size{1024, 1024}));
}

TEST_F(LayerTest, PlaceholderHalfImageFallsBackToTheWorkingCopyOrImage) {
  if (!gpuAvailable()) GTEST_SKIP() << "no headless GPU";
  const auto image = KPMetalImage::createWithSize({8, 8});
  const auto working = KPMetalImage::createWithSize({8, 8});
  // A dummy layer gets no downscaled copy of its own. halfImage hands out the full-size image
  // itself, or the working copy once one is set, so callers must not assume that its size is half.
  const auto dummy = KPLayer::initDummyWithImage(image, nullptr);
  EXPECT_EQ(dummy->layerID(), 0);
  EXPECT_EQ(dummy->halfImage(), image);
  dummy->setEditedImage(working);
  EXPECT_EQ(dummy->halfImage(), working);
  EXPECT_EQ(dummy->editedImage(), working);
}

// After every change of the layer's pixels the half-size copy holds what a
// fresh downscale of them holds, and a copy someone still holds keeps the
// pixels it had.
TEST_F(LayerTest, HalfImageFollowsEveryChangeOfThePixels) {
  if (!gpuAvailable()) GTEST_SKIP() << "no headless GPU";
  const auto shifted = [](int width, int height, int shift) {
    oZImage image = patterned(width, height);
    // Blue depends on the shift, so two versions with different shifts, such as 0 and 40, differ
    // at every pixel. A half-size copy that was not redrawn cannot pass by accident. Values above
    // 255 wrap.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.getPixelY(x, y)[2] = uint8_t(shift + 7 * x + 13 * y);
    return image;
  };
  const auto freshDownscale = [&](const std::shared_ptr<KPMetalImage>& image) {
    const plat::Size size = image->size();
    // Odd sizes round down, and the copy waits for the GPU, so the bytes read next are final.
    const auto half = KPMetalImage::createWithSize({std::floor(size.width / 2), std::floor(size.height / 2)});
    half->copyImageWaitUntilCompleted(image, true);
    return bytesOf(half);
  };

  const auto layer = KPLayer::initWithPixels(shifted(16, 8, 0));
  ASSERT_TRUE(layer && layer->halfImage());
  auto held = layer->halfImage();
  // Taken as bytes before any change. Comparing the held image with itself later would not show
  // that it had been drawn over.
  const std::vector<uint8_t> heldBefore = bytesOf(held);
  ASSERT_FALSE(heldBefore.empty());

  struct Change {
    const char* what;
    int width, height, shift;
    bool keepHolding;
  };
  // The order matters. The first change runs while the test shares the copy, the second after that
  // reference is dropped, when the layer may reuse the texture, and the third needs a copy of
  // another size.
  for (const Change& change : {Change{"drawn over while the old copy is held", 16, 8, 40, true},
                               Change{"drawn over again, nobody else holding the copy", 16, 8, 90, false},
                               Change{"a picture of another size", 22, 10, 150, false}}) {
    SCOPED_TRACE(change.what);
    if (!change.keepHolding) held.reset();
    const oZImage pixels = shifted(change.width, change.height, change.shift);
    // Equal sizes write into the existing texture, so the image object stays the same and the
    // layer cannot notice by itself. Another size needs a new texture handed to the layer.
    if (layer->image()->size() == pixels.size())
      layer->image()->updateTexture(pixels);
    else
      layer->updateTexture(KPMetalImage::createWithImage(pixels));
    // Has to follow the change of pixels: this call is what brings the half-size copy up to date.
    layer->drawCompletedOnLayer();
    ASSERT_TRUE(layer->halfImage());
    EXPECT_EQ(layer->halfImage()->size(), (plat::Size{double(change.width / 2), double(change.height / 2)}));
    const std::vector<uint8_t> expected = freshDownscale(layer->image());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(bytesOf(layer->halfImage()), expected);
    if (held) {
      EXPECT_EQ(bytesOf(held), heldBefore) << "a copy in someone's hands is not drawn over";
    }
  }
}

// Pixels changed inside a region, up to its edges, and the half-size copy
// redrawn only where it reads them: the bytes of a whole downscale, for even
// and odd sizes and regions against the image's edges and corners.
TEST_F(LayerTest, HalfImageRedrawnInsideTheChangedRegionGivesTheWholeDownscalesBytes) {
  if (!gpuAvailable()) GTEST_SKIP() << "no headless GPU";
  struct Case {
    int width, height;
    plat::gpu::Region changed;
  };
  // Regions are x, y, width, height. {36, 24, 5, 5} ends at 41 and 29, the bottom-right corner,
  // and {1, 16, 31, 1} is the last row without its end columns. Odd starts matter: column 13
  // shares half-size column 6 with column 12, so the area to redraw reaches past the region's own
  // halves.
  for (const Case& c : {Case{40, 30, {13, 9, 7, 5}}, Case{41, 29, {13, 9, 7, 5}}, Case{41, 29, {0, 0, 5, 4}},
                        Case{41, 29, {36, 24, 5, 5}}, Case{33, 17, {1, 16, 31, 1}}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << " x " << c.height << ", changed " << c.changed.width << " x "
                 << c.changed.height << " at (" << c.changed.x << ", " << c.changed.y << ")");
    oZImage pixels = patterned(c.width, c.height);
    const auto layer = KPLayer::initWithPixels(pixels);
    ASSERT_TRUE(layer && layer->halfImage());
    // Only green changes, and only inside the region. The unsigned arithmetic may wrap and is then
    // cut to a byte; at (13, 9) it gives 255 - 117 - 45 = 93 where the pattern had 110.
    for (uint32_t y = c.changed.y; y < c.changed.y + c.changed.height; ++y)
      for (uint32_t x = c.changed.x; x < c.changed.x + c.changed.width; ++x)
        pixels.getPixelY(int(x), int(y))[1] = uint8_t(255 - 9 * x - 5 * y);
    layer->image()->updateTexture(pixels);
    layer->drawCompletedOnLayerInside(c.changed);
    // A second layer built from the final pixels has never had a partial redraw, so its half-size
    // copy serves as the reference. A redraw area that is too small leaves old bytes at the
    // region's border and fails the comparison.
    const auto whole = KPLayer::initWithPixels(pixels);
    ASSERT_TRUE(whole && whole->halfImage());
    const std::vector<uint8_t> expected = bytesOf(whole->halfImage());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(bytesOf(layer->halfImage()), expected);
  }
}

TEST_F(LayerTest, LayerObjectOfTheProjectJSON) {
  KPLayer layer;
  layer.setBlendInfo(samplePlacement());
  layer.setHidden(true);
  layer.setTextData(Value::array({Value::dictionary({{"string", "a"}})}));
  layer.setAttributes([&] {
    // Starts from the current attributes because setAttributes replaces the whole dictionary. The
    // text set just before lives there as well and would be lost with a fresh one.
    Value attributes = layer.attributes();
    attributes.getDictionary()->set("adjustmentParams", Value::dictionary({{"objectType", 2}}));
    return attributes;
  }());
  layer.setShadowParams(std::make_shared<KPShadowParams>());
  const Value data = layer.layerData();
  std::vector<std::string> keys = data.getDictionary()->keys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"adjsutmentLayer", "blendInfo", "hidden", "layerSize", "shadow",
                                            "text"}));
  EXPECT_EQ(*data.find("adjsutmentLayer"), Value::dictionary({{"objectType", 2}}));

  Value imported = data;
  // This layer has no image to take a size from, so a known one is put in. parseLayerData reports
  // it through its second argument and does not create pixels.
  imported.getDictionary()->set("layerSize", Value::array({640, 480}));
  KPLayer parsed;
  plat::Size size;
  ASSERT_TRUE(parsed.parseLayerData(imported, size));
  EXPECT_EQ(size, (plat::Size{640, 480}));
  EXPECT_TRUE(parsed.hidden());
  EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(parsed.blendInfo(), samplePlacement()));
  EXPECT_TRUE(parsed.hasText());
  EXPECT_FALSE(parsed.isAdjustment());  // "adjsutmentLayer" is not read back
  EXPECT_TRUE(parsed.shadowParams());

  // A missing "alpha" keeps the layer visible; a broken "blendInfo" refuses the object.
  Value noAlpha = Value::dictionary({{"blendInfo", Value::dictionary({{"scale", Value::array({1, 1})}})}});
  KPLayer visible;
  ASSERT_TRUE(visible.parseLayerData(noAlpha, size));
  EXPECT_EQ(visible.blendInfo().alpha, 1.0f);
  // The size argument is overwritten even when "layerSize" is absent: it held 640 x 480 from the
  // call before and must not keep it.
  EXPECT_EQ(size, (plat::Size{0, 0}));
  KPLayer refused;
  // A scale of 0 in one direction is enough to refuse the object, as is a value that is no
  // dictionary.
  EXPECT_FALSE(refused.parseLayerData(
      Value::dictionary({{"blendInfo", Value::dictionary({{"scale", Value::array({0, 1})}})}}), size));
  EXPECT_FALSE(refused.parseLayerData(Value(3), size));
}

TEST_F(LayerTest, StoredPixelsOfManyLayersAreReadTogetherEachWithItsMaskWhereUsable) {
  using Files = KPStoredLayerPixels::Files;
  const fs::path session = oZCommon::getLibraryFolder(true);
  const oZImage pixels = patterned(16, 8);
  KPLayer written;
  written.setLayerID(1);
  ASSERT_TRUE(written.serializePixelsToFolder(pixels, session));
  KPLayer square;
  square.setLayerID(2);
  ASSERT_TRUE(square.serializePixelsToFolder(patterned(8, 8), session));
  touch("not-a-picture");
  const fs::path image = session / written.imageFileName(0);
  // Both names use version 0, the sequence a new layer starts with. The second layer is there for
  // its 8 x 8 mask, which does not fit the 16 x 8 image.
  const fs::path mask = session / written.maskFileName(0);
  // The same colour kept as a PNG with an alpha of its own, which the mask
  // replaces.
  const auto general = plat::imageio::ImageSource::createWithFile(image)->createImage();
  ASSERT_TRUE(general);
  const fs::path png = session / "colour.png";
  {
    auto translucent = *general;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        auto value = translucent.pixelAt(x, y);
        // 128 occurs nowhere in the pattern, whose alphas are 0 and 50 to 190 in steps of 20, and
        // it is not the opaque 255 either. If the PNG's own alpha leaked through, the checks below
        // would show it.
        value.a = 128;
        translucent.setPixelAt(x, y, value);
      }
    }
    const auto bytes = plat::imageio::RasterCodec::encode(translucent, plat::imageio::ImageFormat::Png, 1);
    ASSERT_TRUE(bytes);
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  }

  struct Case {
    const char* name;
    std::optional<Files> files;
    bool read;
    bool maskFound;
    int alphaAt1x1;
  };
  // With a usable mask, alpha at (1, 1) is 50 + 1 * 20 = 70. A mask that is absent or of another
  // size is ignored as a whole and the layer reads as opaque, but an unreadable image gives no
  // pixels even with a good mask.
  const Case cases[] = {
      {"image and mask", Files{image, mask}, true, true, 70},
      {"PNG and mask", Files{png, mask}, true, true, 70},
      {"no mask path", Files{image, std::nullopt}, true, false, 255},
      {"mask path without a file", Files{image, session / "missing"}, true, false, 255},
      {"mask of another size", Files{image, session / square.maskFileName(0)}, true, false, 255},
      {"not a picture", Files{session / "not-a-picture", mask}, false, false, 0},
      {"no files", std::nullopt, false, false, 0},
  };
  std::vector<std::optional<Files>> files;
  for (const auto& c : cases) files.push_back(c.files);
  const auto together = KPStoredLayerPixels::readAll(files);
  // Results match requests by index, and an entry without files still takes up a place. A shorter
  // result would pair every later case with the wrong pixels.
  ASSERT_EQ(together.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto& got = together[i];
    EXPECT_EQ(got.pixels() != nullptr, c.read) << c.name;
    EXPECT_EQ(got.maskFound(), c.maskFound) << c.name;
    // Leaves the unreadable cases here, which also keeps the entry without files from being
    // dereferenced below.
    if (!got.pixels()) continue;
    ASSERT_EQ(got.pixels()->size(), (plat::Size{16, 8})) << c.name;
    EXPECT_EQ(got.pixels()->getPixelY(1, 1)[3], c.alphaAt1x1) << c.name;
    EXPECT_EQ(got.pixels()->getPixelY(0, 3)[3], c.maskFound ? 0 : 255) << c.name;
    // Every pixel: the colour the general decoder gives, the alpha the mask holds.
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint8_t* p = got.pixels()->getPixelY(x, y);
        const auto want = general->pixelAt(x, y);
        // Exact equality works although the image is a JPEG, because the reference is the decoded
        // file and not the original pattern. The batch reader must give the same colours as the
        // general decoder.
        ASSERT_EQ((std::array{p[0], p[1], p[2]}), (std::array{want.r, want.g, want.b})) << c.name << x << y;
        ASSERT_EQ(p[3], c.maskFound ? pixels.getPixelY(x, y)[3] : 255) << c.name << x << y;
      }
    }
    // Read alone, the same bytes.
    const auto alone = KPStoredLayerPixels::read(*c.files);
    ASSERT_TRUE(alone.pixels()) << c.name;
    EXPECT_TRUE(std::equal(alone.pixels()->pixelArray(), alone.pixels()->pixelArray() + 16 * 8 * 4,
                           got.pixels()->pixelArray()))
        << c.name;
  }
}

// The batch shrinks as the size grows but stays at least 1, so even a layer over the budget can be
// read. The middle size is checked against a range, and a small one may not exceed 8 layers.
TEST_F(LayerTest, LayersReadTogetherStayWithinTheDecodeBudget) {
  EXPECT_EQ(KPStoredLayerPixels::batchFor(30000), 1U) << "one layer at a time when one is over the budget";
  const size_t large = KPStoredLayerPixels::batchFor(6000);
  EXPECT_GE(large, 1U);
  EXPECT_LE(large, 4U);
  EXPECT_GE(KPStoredLayerPixels::batchFor(0), 1U);
  EXPECT_LE(KPStoredLayerPixels::batchFor(64), 8U);
}
