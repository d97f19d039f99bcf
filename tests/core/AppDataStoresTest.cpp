#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/imageio/ImageFormat.h"
#include "platform/imageio/RasterCodec.h"
#include "platform/ui/LinkOpener.h"
#include "support/EditorStateTest.h"
#include "support/RecordingLinks.h"

namespace {

namespace fs = std::filesystem;

using testsupport::RecordingLinks;

// Stands in for the compositor: a canvas of 2:1 filled with one colour, at
// the longer side asked for (64 px for the whole canvas).
struct FlatColourFlattener {
  std::shared_ptr<KPMetalImage> operator()(const std::shared_ptr<KPLayerStack>&, std::optional<int> side) {
    // A missing side means full size and is recorded as 0, which lets a test tell it from a
    // request for a certain side.
    calls->push_back(side.value_or(0));
    const int width = side.value_or(64);
    // Half the width gives the 2:1 canvas: side 512 yields 512 x 256, and no side yields 64 x 32.
    auto image = KPMetalImage::createWithSize({static_cast<double>(width), width / 2.0});
    image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1.0f, 0.5f, 0.0f, 0.5f, 15, true);
    return image;
  }
  // Shared, so that every copy of this functor appends to one list; with a plain vector the
  // fixture would not see calls made on a copy.
  std::shared_ptr<std::vector<int>> calls = std::make_shared<std::vector<int>>();
};

class AppDataStoresTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    // The unload test reads a key from the crash reporter, so values left by earlier tests must go
    // first.
    plat::CrashReporter::resetForTesting();
    plat::ui::LinkOpener::shared().setBackend(links_);
  }
  // The link opener is a shared object and would otherwise keep this test's recorder as its
  // backend. Both folder settings are cleared before the base class cleans up.
  void TearDown() override {
    plat::ui::LinkOpener::shared().setBackend(nullptr);
    oZCommon::setSessionFolder("");
    oZCommon::setRedirectDir({});
    EditorStateTest::TearDown();
  }

  // The folder outside any session, even while one is open; passing true asks for the session's
  // folder instead.
  static fs::path dataRoot() { return oZCommon::getLibraryFolder(false); }

  std::shared_ptr<oZAppData> appDataWithLayer() {
    auto appData = oZAppData::getAppData();
    appData->getLayerStack()->addLayer(std::make_shared<KPLayer>());
    appData->setStackFlattener(flattener_);
    return appData;
  }

  // Makes a session folder current, as the session store does.
  static std::string openSession(const std::string& name = "5C1E0A77-0B5E-4F0C-9A51-0DD5E55A0001") {
    // The name has to be set first, because the next call is made for its effect: it creates the
    // folder of whichever session is current.
    oZCommon::setSessionFolder(name);
    oZCommon::getLibraryFolder(true);
    return name;
  }

  // An unreadable file and undecodable data both give an empty result, so a test that cares about
  // the difference has to check for the file itself.
  static std::optional<plat::graphics::Image> decode(const fs::path& path,
                                                     plat::imageio::ImageFormat format) {
    const auto bytes = plat::FileUtils::readFile(path);
    if (!bytes) return std::nullopt;
    return plat::imageio::RasterCodec::decode(*bytes, format);
  }

  std::shared_ptr<RecordingLinks> links_ = std::make_shared<RecordingLinks>();
  FlatColourFlattener flattener_;
};

TEST_F(AppDataStoresTest, LaunchFlagsLiveInTheDataRootEvenWhileASessionIsOpen) {
  auto appData = oZAppData::getAppData();
  const std::string session = openSession();
  appData->setOnboardingDone(true);
  appData->setCopySampleProjectDone(true);
  ASSERT_TRUE(appData->serializeAppData());

  EXPECT_TRUE(fs::exists(dataRoot() / "appInfoStore"));
  // The flags belong to the app and not to a project, so an open session must not divert them.
  EXPECT_FALSE(fs::exists(dataRoot() / session / "appInfoStore"));
  const auto stored = plat::PropertyList::read(dataRoot() / "appInfoStore");
  ASSERT_TRUE(stored);
  // The whole dictionary is compared: flags that were not set are written as false, and no further
  // key may appear.
  EXPECT_EQ(*stored, plat::Value::dictionary({{"onboardingDone", true},
                                              {"copySampleProject", true},
                                              {"nextUIOnboardingDone", false},
                                              {"disableIncompleteLoopError", false}}));

  // The next launch, with no session open, reads them while it creates the
  // editor state.
  oZCommon::setSessionFolder("");
  // Releasing the shared instance makes the next getAppData() build a new one, so the values below
  // can only come from the file.
  oZAppData::releaseSharedInstance();
  appData = oZAppData::getAppData();
  EXPECT_TRUE(appData->onboardingDone());
  EXPECT_TRUE(appData->copySampleProjectDone());
  EXPECT_FALSE(appData->nextUIOnboardingDone());
}

TEST_F(AppDataStoresTest, LaunchFlagsKeepTheirValuesForMissingKeysAndUnusableFiles) {
  auto appData = oZAppData::getAppData();
  const fs::path store = dataRoot() / "appInfoStore";

  // This flag is set in memory and left out of the file written next, which shows that reading
  // merges into the current values and does not reset them.
  appData->setOnboardingDone(true);
  ASSERT_TRUE(plat::PropertyList::write(
      plat::Value::dictionary({{"nextUIOnboardingDone", true}, {"copySampleProject", "yes"}}), store));
  appData->deserializeAppData();
  EXPECT_TRUE(appData->onboardingDone()) << "a missing key keeps the flag";
  EXPECT_TRUE(appData->nextUIOnboardingDone());
  EXPECT_FALSE(appData->copySampleProjectDone()) << "a string is no boolean";

  // Neither text parses as a property list. Both flags must keep the values they had after the
  // valid file above, so an unusable store does not send the user back to the defaults.
  for (const std::string garbage : {"not a property list", ""}) {
    ASSERT_TRUE(plat::AtomicFile::write(store, garbage));
    appData->deserializeAppData();
    EXPECT_TRUE(appData->onboardingDone());
    EXPECT_TRUE(appData->nextUIOnboardingDone());
  }
}

TEST_F(AppDataStoresTest, FailedFlagWriteReportsFailureAndKeepsTheFlags) {
  auto appData = oZAppData::getAppData();
  // A folder that is not empty takes the place of the store file, and a file cannot be written or
  // renamed over it. This makes the write fail without touching permissions.
  ASSERT_TRUE(fs::create_directories(dataRoot() / "appInfoStore" / "inside"));
  appData->setNextUIOnboardingDone(true);
  EXPECT_FALSE(appData->serializeAppData());
  EXPECT_TRUE(appData->nextUIOnboardingDone());
}

TEST_F(AppDataStoresTest, MetadataIsStoredNormalisedInTheSessionAndNilDeletesIt) {
  auto appData = oZAppData::getAppData();
  const std::string session = openSession();
  // A session that has no metadata file yet gives an empty result, not an empty dictionary.
  EXPECT_FALSE(appData->getMetadata());

  appData->loadMetadata(plat::Value::dictionary({
      {"Orientation", 6},
      {"{TIFF}", plat::Value::dictionary({{"Orientation", 6}, {"Make", "Camera"}})},
      {"{GPS}", plat::Value::dictionary({{"Latitude", 48.5}})},
      {"{MakerApple}", plat::Value::dictionary({{"1", 2}})},
  }));
  EXPECT_TRUE(fs::exists(dataRoot() / session / "metadata"));
  const auto metadata = appData->getMetadata();
  ASSERT_TRUE(metadata);
  // Orientation 6 went in and 1 comes out, the value for an upright picture.
  EXPECT_EQ((*metadata)["Orientation"], plat::Value(1));
  // The maker's block is dropped, while location and camera make pass through unchanged.
  EXPECT_FALSE(metadata->contains("{MakerApple}"));
  EXPECT_EQ((*metadata)["{GPS}"]["Latitude"], plat::Value(48.5));
  EXPECT_EQ((*metadata)["{TIFF}"]["Make"], plat::Value("Camera"));
  // Just the beginning is compared, because the rest of the text may change between builds.
  EXPECT_TRUE((*metadata)["{TIFF}"]["Software"].asString().starts_with("Vorandel X "));
  // The input had no such block, so its 21 entries are all added while the metadata is stored.
  EXPECT_EQ((*metadata)["{IPTC}"].size(), 21u);

  // A null value means that there is no metadata: the file is deleted instead of being left to
  // describe an earlier picture.
  appData->loadMetadata(plat::Value());
  EXPECT_FALSE(fs::exists(dataRoot() / session / "metadata"));
  EXPECT_FALSE(appData->getMetadata());

  // This works because the file was deleted just before. A folder under that name exists but
  // cannot be read as data.
  ASSERT_TRUE(fs::create_directory(dataRoot() / session / "metadata"));
  EXPECT_FALSE(appData->getMetadata()) << "a folder is no metadata";
}

// No layer is added here, although the flattener is set, so an empty call list shows that both
// variants stop before flattening.
TEST_F(AppDataStoresTest, SnapshotsNeedLayers) {
  auto appData = oZAppData::getAppData();
  appData->setStackFlattener(flattener_);
  openSession();
  appData->saveProjectSnapshotImage();
  appData->saveProjectSnapshotImageSync();
  // One frame gives a posted snapshot its chance to run; without it the checks would pass too
  // early.
  advanceFrames(1);
  EXPECT_TRUE(flattener_.calls->empty());
  EXPECT_FALSE(fs::exists(oZCommon::getLibraryPathForFileForSession("projectSnapshot.png", true)));
  EXPECT_FALSE(fs::exists(dataRoot() / "projectSnapshot.png"));
}

TEST_F(AppDataStoresTest, PostedSnapshotIsWrittenIntoTheSessionAfterTheWorkInProgress) {
  auto appData = appDataWithLayer();
  const std::string session = openSession();
  const fs::path snapshot = dataRoot() / session / "projectSnapshot.png";

  appData->saveProjectSnapshotImage();
  // The posted variant returns before any work is done, so a caller may not rely on the file until
  // the main run loop has turned.
  EXPECT_FALSE(fs::exists(snapshot)) << "posted, not written at once";
  plat::RunLoop::main().runPending();

  // Exactly one request, with the preview's longer side.
  EXPECT_EQ(*flattener_.calls, std::vector<int>{512});
  const auto picture = decode(snapshot, plat::imageio::ImageFormat::Jpeg);
  ASSERT_TRUE(picture) << "JPEG data despite the name";
  EXPECT_EQ(picture->pixelWidth(), 512);
  EXPECT_EQ(picture->pixelHeight(), 256);
  const uint8_t* pixel = picture->pixels().data();
  // The fill of 1, 0.5 and 0 becomes about 255, 128 and 0; the margin of 3 covers JPEG losses.
  EXPECT_NEAR(pixel[0], 255, 3);
  EXPECT_NEAR(pixel[1], 128, 3);
  EXPECT_NEAR(pixel[2], 0, 3);
  EXPECT_EQ(pixel[3], 255) << "JPEG keeps no alpha";
}

TEST_F(AppDataStoresTest, SynchronousSnapshotGoesToTheRedirectFolderWhileOneIsSet) {
  auto appData = appDataWithLayer();
  const std::string session = openSession();
  const fs::path packing = folder_.path() / "TestProject";
  ASSERT_TRUE(fs::create_directories(packing));
  // The redirect wins over the open session, so a project can be packed elsewhere without changing
  // its own preview.
  oZCommon::setRedirectDir(packing);
  appData->saveProjectSnapshotImageSync();
  oZCommon::setRedirectDir({});

  EXPECT_TRUE(decode(packing / "projectSnapshot.png", plat::imageio::ImageFormat::Jpeg));
  EXPECT_FALSE(fs::exists(dataRoot() / session / "projectSnapshot.png"));
}

TEST_F(AppDataStoresTest, UnloadingDropsTheProjectAndItsStartMaskButNotTheSession) {
  auto appData = appDataWithLayer();
  const std::string session = openSession();
  // Keeping the old stack alive means that the new one cannot be given the same address, so the
  // inequality below really proves a replacement.
  const auto oldStack = appData->getLayerStack();
  const auto oldMaskHistory = appData->maskHistory();
  ASSERT_NE(oldMaskHistory, nullptr);
  const auto oldHistory = appData->history();
  const fs::path startMask = dataRoot() / session / "startMask.pic";
  ASSERT_TRUE(plat::AtomicFile::write(startMask, std::string_view("pixels")));
  // The counter is static and keeps running across tests in one process, hence the comparison with
  // its earlier value.
  const int64_t unloadsBefore = oZAppData::numberOfUnloadedProjects();

  // Must run before the unload: it remembers the path of the session's start mask, and the unload
  // then deletes the file at the remembered path.
  appData->projectMayUnload();
  EXPECT_EQ(fs::path(appData->startMaskFileName()), startMask);
  appData->unloadCurrentProject();

  EXPECT_FALSE(fs::exists(startMask));
  // The name is forgotten together with the file, so a later unload has nothing left to delete.
  EXPECT_TRUE(appData->startMaskFileName().empty());
  EXPECT_NE(appData->getLayerStack(), oldStack);
  EXPECT_EQ(appData->getLayerStack()->numberOfLayers(), 0);
  EXPECT_NE(appData->maskHistory(), oldMaskHistory);
  ASSERT_NE(appData->history(), nullptr);
  EXPECT_NE(appData->history(), oldHistory);
  // The new history starts empty; an action of the old project could not be undone on the new
  // stack.
  EXPECT_FALSE(appData->history()->currentAction());
  EXPECT_EQ(oZAppData::numberOfUnloadedProjects(), unloadsBefore + 1);
  EXPECT_EQ(plat::CrashReporter::customKeys()["crash_num_sessions"], plat::Value(unloadsBefore + 1));
  // Unloading clears the document in memory and does not close the session, whose folder stays on
  // disk.
  EXPECT_EQ(oZCommon::sessionFolder(), session);
  EXPECT_TRUE(fs::is_directory(dataRoot() / session));
}

TEST_F(AppDataStoresTest, WithoutASessionNoStartMaskIsRememberedOrDeleted) {
  auto appData = oZAppData::getAppData();
  const fs::path rootStartMask = dataRoot() / "startMask.pic";
  // A file of the same name in the data root, where a careless path lookup without a session would
  // end up.
  ASSERT_TRUE(plat::AtomicFile::write(rootStartMask, std::string_view("pixels")));
  // An old name must not survive the next call: with no session open it is cleared, and the unload
  // then deletes nothing.
  appData->setStartMaskFileName("stale");
  appData->projectMayUnload();
  EXPECT_TRUE(appData->startMaskFileName().empty());
  appData->unloadCurrentProject();
  EXPECT_TRUE(fs::exists(rootStartMask));
}

TEST_F(AppDataStoresTest, SessionsAreMarkedUnlessAPictureOfTheVideoAppIsEdited) {
  auto& sessions = KPSession::getSession();
  // The store is one shared object for the whole process. If its folder is not this test's data
  // root, the marks checked below would concern other files, so the test is skipped.
  if (sessions.dataFolder() != dataRoot()) {
    GTEST_SKIP()
        << "the shared session store belongs to an earlier test's data folder (ctest runs each alone)";
  }
  auto appData = oZAppData::getAppData();

  const std::string handedOver = sessions.createNewSession();
  oZCommon::getLibraryFolder(true);
  // A tag that is not empty is what counts as editing a handed-over picture, and such a session
  // must stay unmarked.
  appData->setVideoEditorImageTag("clip-7");
  EXPECT_TRUE(appData->editingInternalSession());
  appData->markIfCurrentSesionNotInternal();
  EXPECT_FALSE(sessions.isSessionMarked(handedOver));

  // The same session is tried again with an empty tag, so the tag alone decides whether the mark
  // is set.
  appData->setVideoEditorImageTag({});
  EXPECT_FALSE(appData->editingInternalSession());
  appData->markIfCurrentSesionNotInternal();
  EXPECT_TRUE(sessions.isSessionMarked(handedOver));
  // The shared store outlives this test, so its current session is closed here.
  sessions.unsetSession();
}

TEST_F(AppDataStoresTest, LinksToTheVideoAppCarryTheTagAsOneQueryValue) {
  struct Case {
    const char* tag;
    const char* link;
  };
  // An empty tag is written as the literal text (null). Letters, digits and - _ . ~ stay as they
  // are, while a space becomes %20 and & = # are escaped, since they would otherwise end the
  // value. The accented letter is two bytes in UTF-8 and gives two escapes.
  for (const Case& c : {Case{"", "videoFromVorandelImage://app?id=(null)"},
                        Case{"3F2A-b_c.d~e", "videoFromVorandelImage://app?id=3F2A-b_c.d~e"},
                        Case{"a b&x=1#é", "videoFromVorandelImage://app?id=a%20b%26x%3D1%23%C3%A9"}}) {
    EXPECT_EQ(oZAppData::videoEditorLinkForSchemeTag("videoFromVorandelImage", c.tag), c.link);
  }
}

TEST_F(AppDataStoresTest, EditedPictureGoesBackOnlyWhileAHandedOverPictureIsEdited) {
  auto appData = appDataWithLayer();
  // The recorder accepts links with these two schemes, as if the video app were installed.
  links_->handled = {"receiveVorandelEditedImage", "videoFromVorandelImage"};
  const fs::path picture =
      *oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier) / "vorandelImageToEdit.png";

  // Without a tag there is no picture to give back, so the call must neither flatten, write nor
  // open anything.
  appData->sendImageToVideoEditorAsSession(false);
  EXPECT_TRUE(flattener_.calls->empty());
  EXPECT_TRUE(links_->opened.empty());
  EXPECT_FALSE(fs::exists(picture));

  appData->setVideoEditorImageTag("clip 7");
  appData->sendImageToVideoEditorAsSession(false);
  EXPECT_EQ(*flattener_.calls, std::vector<int>{0}) << "flattened at full size";
  // The space in the tag arrives escaped, and passing false selects the scheme that returns an
  // edited picture.
  EXPECT_EQ(links_->opened, std::vector<std::string>{"receiveVorandelEditedImage://app?id=clip%207"});
  // Sending ends the exchange: the tag is cleared, so a second call would do nothing.
  EXPECT_FALSE(appData->editingInternalSession());
  const auto sent = decode(picture, plat::imageio::ImageFormat::Png);
  ASSERT_TRUE(sent);
  // The width is that of the whole canvas, 64 px, and the alpha of 0.5 comes back as about 128.
  EXPECT_EQ(sent->pixelWidth(), 64);
  EXPECT_NEAR(sent->pixels()[3], 128, 1) << "PNG keeps the transparency";
}

TEST_F(AppDataStoresTest, NewVideoWithoutTheVideoAppDeletesThePictureAndOpensItsStorePage) {
  auto appData = appDataWithLayer();
  const fs::path picture =
      *oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier) / "vorandelImageToEdit.png";
  // An older picture already lies in the shared folder, so its absence afterwards shows a deletion
  // and not just a skipped write.
  ASSERT_TRUE(plat::AtomicFile::write(picture, std::string_view("an older picture")));

  // Passing true starts a new video and needs no tag. No scheme is accepted yet, so the app link
  // fails and the store page is opened in its place.
  appData->sendImageToVideoEditorAsSession(true);
  EXPECT_FALSE(fs::exists(picture));
  EXPECT_EQ(links_->opened, std::vector<std::string>{oZAppData::kVideoEditorStorePageURL});

  links_->opened.clear();
  // With the scheme accepted, the picture must stay for the other app to read.
  links_->handled = {"videoFromVorandelImage"};
  appData->sendImageToVideoEditorAsSession(true);
  EXPECT_TRUE(fs::exists(picture));
  // The link still carries an id, with the text used for an empty tag.
  EXPECT_EQ(links_->opened, std::vector<std::string>{"videoFromVorandelImage://app?id=(null)"});
}

}  // namespace
