/*
 * Runs oZMaskLibrary against real folders on disk: where the library lives, which folders it lists
 * and in what order, the move to the shared container, flips, dates, deletion and reading an item
 * through KPMaskItemLink. The tests write items by hand with makeItem, which sets the file times,
 * so the listing order follows from the numbers given and not from the speed of the disk. The
 * useOldMaskLibrary setting picks between the two locations, and the move turns it off only once
 * its copying has succeeded. As the settings object outlives a test, the setting is put back to
 * true before and after each one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "classic/layers/KPLayerNeighbours.h"
#include "core/CoreServicesFixture.h"
#include "core/oZImage8Bit.h"
#include "core/oZSettings.h"
#include "maskscreens/KPMaskItemLink.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/graphics/ImageFiles.h"

namespace fs = std::filesystem;

namespace {

class MaskLibraryTest : public CoreServicesTest {
 protected:
  void SetUp() override {
    CoreServicesTest::SetUp();
    oZSettings::getSettings().setUseOldMaskLibrary(true);
  }
  void TearDown() override {
    // A move or a test may have left the setting false, which would send the next user of the
    // settings to the shared folder.
    oZSettings::getSettings().setUseOldMaskLibrary(true);
    CoreServicesTest::TearDown();
  }

  static fs::path oldLibrary() { return oZCommon::getLibraryFolder(false) / "maskLib"; }
  static fs::path sharedLibrary() {
    // The group must resolve to a location here, since the result is dereferenced.
    return *oZCommon::getSharedLocationPath("group.vorandelData") / "maskLib";
  }

  // Whole seconds after one fixed instant, so two times are equal or apart exactly as their
  // numbers say. The conversion is needed because the file clock may count from another epoch than
  // the system clock.
  static fs::file_time_type at(int seconds) {
    return std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000 + seconds)));
  }

  // An item whose icon dates from `iconTime` and whose folder from `folderTime`.
  static void makeItem(const fs::path& library, const std::string& name, int iconTime, int folderTime = 0) {
    fs::create_directories(library / name);
    std::ofstream(library / name / "maskIcon.png") << "icon of " << name;
    std::ofstream(library / name / "maskAlpha") << "alpha of " << name;
    fs::last_write_time(library / name / "maskIcon.png", at(iconTime));
    // The folder's time comes last: creating files in a folder renews its modification time, so an
    // earlier value would be lost.
    fs::last_write_time(library / name, at(folderTime));
  }

  static std::string analyticsLog() {
    // A log that cannot be read counts as empty text, so a search in it fails like a search for a
    // missing entry.
    return plat::FileUtils::readText(plat::Analytics::logFilePath()).value_or("");
  }
};

}  // namespace

TEST_F(MaskLibraryTest, LibraryLivesInTheDataFolderUntilShared) {
  EXPECT_FALSE(oZMaskLibrary::isMaskLibraryShared());
  EXPECT_EQ(oZMaskLibrary::getMaskLibraryPath(), oldLibrary());
  oZSettings::getSettings().setUseOldMaskLibrary(false);
  EXPECT_TRUE(oZMaskLibrary::isMaskLibraryShared());
  EXPECT_EQ(oZMaskLibrary::getMaskLibraryPath(), sharedLibrary());
}

TEST_F(MaskLibraryTest, ItemsAreFoldersWithAnIconNewestFirst) {
  const fs::path library = folder / "lib";
  makeItem(library, "OLD", 10);
  makeItem(library, "NEW", 30);
  // Both tie items have an icon of time 20, so the folder times 1 and 2 decide and the newer
  // folder comes first.
  makeItem(library, "TIE-OLDER-FOLDER", 20, 1);
  makeItem(library, "TIE-NEWER-FOLDER", 20, 2);
  // Its icon is the newest of all, so this folder would head the list if names with a leading dot
  // were counted as items.
  makeItem(library, ".INSTALLING", 40);
  fs::create_directories(library / "NO-ICON");
  // The icon has to be a file: here the right name exists, but as a folder, and the item is left
  // out.
  fs::create_directories(library / "ICON-IS-A-FOLDER" / "maskIcon.png");
  std::ofstream(library / "plain-file") << "x";
  EXPECT_EQ(oZMaskLibrary::itemsInFolder(library),
            (std::vector<std::string>{"NEW", "TIE-NEWER-FOLDER", "TIE-OLDER-FOLDER", "OLD"}));
  EXPECT_TRUE(oZMaskLibrary::itemsInFolder(folder / "missing").empty());
}

TEST_F(MaskLibraryTest, MoveCopiesMissingItemsKeepsTheOldOnesAndSwitches) {
  makeItem(oldLibrary(), "A", 1);
  makeItem(oldLibrary(), "B", 2);
  makeItem(sharedLibrary(), "B", 5);
  // Different words from makeItem's "icon of B", so the check after the move can tell the kept
  // shared copy from one overwritten by the old library's B.
  std::ofstream(sharedLibrary() / "B" / "maskIcon.png") << "shared B";

  EXPECT_TRUE(oZMaskLibrary::moveMaskLibraryToSharedContainer());

  EXPECT_EQ(*plat::FileUtils::readText(sharedLibrary() / "A" / "maskAlpha"), "alpha of A");
  EXPECT_EQ(*plat::FileUtils::readText(sharedLibrary() / "B" / "maskIcon.png"), "shared B");
  EXPECT_TRUE(fs::exists(oldLibrary() / "A" / "maskIcon.png"));
  EXPECT_FALSE(fs::exists(sharedLibrary() / "oneMask"));
  EXPECT_TRUE(oZMaskLibrary::isMaskLibraryShared());
  // Read from the settings file and not from the settings object, which shows that the switch was
  // stored and would survive a restart.
  const auto stored = plat::PropertyList::read(oZSettings::settingsPath());
  ASSERT_TRUE(stored.has_value() && stored->find("useOldMaskLibrary"));
  EXPECT_FALSE(stored->find("useOldMaskLibrary")->asBool(true));
  EXPECT_NE(analyticsLog().find("mask_lib_made_shared"), std::string::npos);
}

TEST_F(MaskLibraryTest, EmptyLibrarySwitchesAtOnceAndAFailedCopySwitchesNothing) {
  // There is no item to copy, so the move has only the setting to change.
  EXPECT_TRUE(oZMaskLibrary::moveMaskLibraryToSharedContainer());
  EXPECT_TRUE(oZMaskLibrary::isMaskLibraryShared());

  oZSettings::getSettings().setUseOldMaskLibrary(true);
  // The first move may have left a folder here, and a plain file can be created at this path only
  // when no folder holds it.
  fs::remove_all(sharedLibrary());
  std::ofstream(sharedLibrary()) << "a file where the shared library belongs";
  // One item gives the move something to copy; the copy fails because no folder can be made below
  // a plain file.
  makeItem(oldLibrary(), "A", 1);
  EXPECT_FALSE(oZMaskLibrary::moveMaskLibraryToSharedContainer());
  EXPECT_FALSE(oZMaskLibrary::isMaskLibraryShared());
  EXPECT_NE(analyticsLog().find("mask_lib_make_share_failed"), std::string::npos);
}

TEST_F(MaskLibraryTest, ItemInstalledWhileTheMoveRunsReachesTheSharedLibrary) {
  plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
  makeItem(oldLibrary(), "A", 1);
  std::atomic<bool> done = false;
  // The move gets its own thread because it hands the final switch to the main loop and waits for
  // it. This thread plays the main thread, so it can install an item in the gap between the
  // listing and the switch.
  std::thread move([&] {
    oZMaskLibrary::moveMaskLibraryToSharedContainer();
    done = true;
    plat::RunLoop::main().perform([] {});  // wakes the waiting loop
  });
  // "A" in the shared folder: the old folder has been listed, and the move
  // waits for the main thread to switch.
  while (!fs::exists(sharedLibrary() / "A")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // B was not there when the old folder was listed, so it reaches the shared library only if the
  // move picks up late arrivals before it switches.
  makeItem(oldLibrary(), "B", 2);  // installs run on the main thread
  // Running the loop here is what lets the move finish. Joining the thread first would wait
  // forever, as the switch needs this thread.
  EXPECT_TRUE(plat::RunLoop::main().runUntil([&] { return done.load(); }, 10));
  move.join();

  EXPECT_TRUE(oZMaskLibrary::isMaskLibraryShared());
  EXPECT_EQ(oZMaskLibrary::itemsInFolder(sharedLibrary()), (std::vector<std::string>{"B", "A"}));
}

TEST_F(MaskLibraryTest, AnInstanceListsItsFolderAndAnswersNothingForBadIndices) {
  const fs::path library = folder / "lib";
  std::ofstream(library) << "a file where the library belongs";
  // The constructor clears the way for its folder: the plain file at the path gives way to an
  // empty directory.
  oZMaskLibrary empty(library);
  EXPECT_TRUE(fs::is_directory(library));
  EXPECT_EQ(empty.getMaskItemCount(), 0);

  makeItem(library, "OLD", 10);
  makeItem(library, "NEW", 30);
  oZMaskLibrary listed(library);
  ASSERT_EQ(listed.getMaskItemCount(), 2);
  EXPECT_EQ(*listed.getFolderAtIndex(0), library / "NEW");
  // One index below the range and one equal to the count, the first past the end.
  for (const int32_t bad : {-1, 2}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(listed.getFolderAtIndex(bad));
    EXPECT_FALSE(listed.getIconImageAtIndex(bad));
    EXPECT_FALSE(listed.getMaskAtIndex(bad));
    EXPECT_FALSE(listed.getInfoAtIndex(bad));
    // A bad index gives the same answer as an item without flips, so callers cannot tell the two
    // apart by this value.
    EXPECT_EQ(listed.getFlipsAtIndex(bad), (plat::Size{0, 0}));
    EXPECT_EQ(listed.getDateAtIndex(bad), "");
  }
  // The calls with bad indices have not chosen a current item.
  EXPECT_TRUE(listed.currentMaskFolder().empty());
  // "alpha of OLD" is no compressed 8-bit image.
  EXPECT_FALSE(listed.getMaskAtIndex(1));
  // Asking for a mask makes its item the current one even when the alpha cannot be read.
  EXPECT_EQ(listed.currentMaskFolder(), library / "OLD");
}

TEST_F(MaskLibraryTest, FlipsComeFromTheInformationDictionary) {
  const fs::path library = folder / "lib";
  makeItem(library, "NONE", 1);
  makeItem(library, "BOTH", 2);
  makeItem(library, "V-ONLY", 3);
  makeItem(library, "NOT-A-DICT", 4);
  plat::PropertyList::write(plat::Value::dictionary({{"fgFlippedH", true}, {"fgFlippedV", true}}),
                            library / "BOTH" / "maskInfo", plat::PropertyList::Format::Binary);
  plat::PropertyList::write(plat::Value::dictionary({{"fgFlippedV", true}}), library / "V-ONLY" / "maskInfo");
  plat::PropertyList::write(plat::Value::array({true}), library / "NOT-A-DICT" / "maskInfo");
  oZMaskLibrary listed(library);
  // The icon times 1 to 4 turn the order of creation round. The names are asserted first because
  // the checks below go by index.
  ASSERT_EQ(listed.itemNames(), (std::vector<std::string>{"NOT-A-DICT", "V-ONLY", "BOTH", "NONE"}));
  // An array where a dictionary is expected counts as no flips. In the sizes, width stands for the
  // horizontal flip and height for the vertical one, so V-ONLY gives 0, 1.
  EXPECT_EQ(listed.getFlipsAtIndex(0), (plat::Size{0, 0}));
  EXPECT_EQ(listed.getFlipsAtIndex(1), (plat::Size{0, 1}));
  EXPECT_EQ(listed.getFlipsAtIndex(2), (plat::Size{1, 1}));
  EXPECT_EQ(listed.getFlipsAtIndex(3), (plat::Size{0, 0}));
  EXPECT_FALSE(listed.getInfoAtIndex(3));
}

TEST_F(MaskLibraryTest, DateIsTheFolderDayInUTC) {
  const fs::path library = folder / "lib";
  makeItem(library, "A", 1);
  // 2023-11-14 22:13:20 UTC.
  fs::last_write_time(library / "A", at(0));
  // At 22:13 UTC it is already the 15th in zones two or more hours ahead, so a date in local time
  // would fail there. The three leading blanks belong to the text.
  EXPECT_EQ(oZMaskLibrary(library).getDateAtIndex(0), "   Nov 14, 2023");
}

TEST_F(MaskLibraryTest, DeletingByIndicesNamesTheListingBeforeTheCall) {
  const fs::path library = folder / "lib";
  for (int i = 0; i < 4; ++i) makeItem(library, "M" + std::to_string(i), i);
  oZMaskLibrary listed(library);  // M3 M2 M1 M0
  // Index 0 is M3 and 1 is M2. Were the list read again after the first deletion, 1 would mean M1.
  // The repeated 1 and the indices 7 and -2, outside the list, delete nothing more.
  listed.deleteMaskItemsAtIndices({0, 1, 7, -2, 1});
  EXPECT_EQ(listed.itemNames(), (std::vector<std::string>{"M1", "M0"}));
  EXPECT_FALSE(fs::exists(library / "M3"));
  // The listing is now M1, M0, so index 1 means M0.
  listed.deleteMaskItemAtIndex(1);
  EXPECT_EQ(listed.itemNames(), (std::vector<std::string>{"M1"}));
  EXPECT_FALSE(fs::exists(library / "M0"));
  // A plain file is not listed as an item, so emptying the library has to leave it alone.
  std::ofstream(library / "not-an-item") << "kept";
  listed.deleteAllItems();
  EXPECT_EQ(listed.getMaskItemCount(), 0);
  EXPECT_TRUE(fs::exists(library / "not-an-item"));
}

TEST_F(MaskLibraryTest, AddLayerMenuReadsAnItemThroughTheLink) {
  const fs::path library = oldLibrary();
  makeItem(library, "OLDER", 10);
  makeItem(library, "NEWER", 20);
  const std::vector<uint8_t> rgba(4 * 2 * 4, 200);
  // PNG data under a .jpg name: the item still loads, so the ending does not decide how the
  // picture is read.
  ASSERT_TRUE(plat::graphics::writePng(*plat::graphics::Image::fromRGBA(4, 2, rgba),
                                       library / "NEWER" / "maskImage.jpg"));
  oZImage8Bit alpha(plat::Size{4, 2}, 0);
  // The value comes first, then x and y. A single lit pixel in the last corner shows swapped axes
  // or a lost row at once.
  alpha.setPixelXY(255, 3, 1);
  ASSERT_TRUE(alpha.serializeCompressedToPath(library / "NEWER" / "maskAlpha"));

  KPMaskItemLink::install();
  const auto item = KPLayerNeighbours::maskLibraryItem(0);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->image.pixelWidth(), 4);
  EXPECT_EQ(item->mask->getPixelY(3, 1), 255);
  EXPECT_EQ(item->mask->getPixelY(0, 0), 0);
  // The older item has no picture, and past the listing there is none.
  EXPECT_FALSE(KPLayerNeighbours::maskLibraryItem(1));
  EXPECT_FALSE(KPLayerNeighbours::maskLibraryItem(2));
  // The link was installed through static functions and would otherwise reach into the tests that
  // follow.
  KPLayerNeighbours::reset();
}
