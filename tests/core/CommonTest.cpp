/*
 * Covers the oZCommon helpers for paths, files, device limits, screen facts, network alerts and
 * version strings, together with the folder size function. The helpers are static and take much of
 * their input from process-wide state: session folder, redirect, device profile, settings flag,
 * reachability override and hooks. A test therefore sets that state first, queries afterwards, and
 * relies on teardown to undo it. Screen facts have two sources, the key window on the main thread
 * and the device profile otherwise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/FileManagerUtils.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace fs = std::filesystem;
using plat::InterfaceIdiom;

namespace {

// The base fixture supplies a temporary data folder and the desktop profile; this class adds the
// state that only these tests touch.
class CommonTest : public CoreServicesTest {
 protected:
  void TearDown() override {
    // The base teardown knows nothing of the reachability override or the import flag, so both are
    // put back here, while the temporary data folder is still in force.
    plat::Reachability::shared().setOverride(std::nullopt);
    oZSettings::getSettings().setUseHighResolutionImport(false);
    CoreServicesTest::TearDown();
  }

  // Creates missing parent folders and replaces an existing file, so the size on disk is exactly
  // the number of bytes asked for.
  static void writeFile(const fs::path& path, size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  }
  static fs::path dataFolder() { return plat::Paths::libraryDirectory() / "VorandelData_"; }
};

TEST_F(CommonTest, LibraryPathsResolveIntoTheDataOrSessionFolder) {
  EXPECT_EQ(oZCommon::getLibraryPathForFileForSession("layerStack", true), dataFolder() / "layerStack");
  // Asking for a path is enough to have its folder created, so callers can open a file there
  // directly.
  EXPECT_TRUE(fs::is_directory(dataFolder()));

  // An empty session name means no session: the path stays in the data folder itself.
  oZCommon::setSessionFolder("");
  EXPECT_EQ(oZCommon::getLibraryPathForFileForSession("layerStack", true), dataFolder() / "layerStack");

  oZCommon::setSessionFolder("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  const fs::path session = dataFolder() / "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
  EXPECT_EQ(oZCommon::getLibraryPathForFileForSession("layerStack", true), session / "layerStack");
  EXPECT_TRUE(fs::is_directory(session));
  // With false as the second argument the open session is ignored.
  EXPECT_EQ(oZCommon::getLibraryPathForFileForSession("settings.map", false), dataFolder() / "settings.map");
}

TEST_F(CommonTest, RedirectTakesEveryLibraryPathAndCreatesNothing) {
  oZCommon::setSessionFolder("SESSION");
  const fs::path redirect = folder / "TestProject";
  // The redirect outranks both the session and the session flag. Unlike the ordinary folders it is
  // not created on request, which the exists check below confirms.
  oZCommon::setRedirectDir(redirect);
  EXPECT_EQ(oZCommon::getLibraryPathForFileForSession("IDManager", true), redirect / "IDManager");
  EXPECT_EQ(oZCommon::getLibraryPathForFileForSession("IDManager", false), redirect / "IDManager");
  EXPECT_FALSE(fs::exists(redirect));
  // An empty path lifts the redirect, and the session set at the start applies again because the
  // redirect never replaced it.
  oZCommon::setRedirectDir({});
  EXPECT_EQ(oZCommon::getLibraryPathForFileForSession("IDManager", true),
            dataFolder() / "SESSION" / "IDManager");
}

TEST_F(CommonTest, NonSyncFilesWriteAndReadRawBytes) {
  // Opening for reading must not create the file; a missing one yields null.
  EXPECT_EQ(oZCommon::getNonSyncFileIsReadOnlyForSession("missing", true, false), nullptr);
  {
    // The handle closes at the end of this scope, which flushes the five bytes before the file is
    // opened again.
    auto file = oZCommon::getNonSyncFileIsReadOnlyForSession("raw", false, false);
    ASSERT_NE(file, nullptr);
    std::fputs("bytes", file.get());
  }
  auto file = oZCommon::getNonSyncFileIsReadOnlyForSession("raw", true, false);
  ASSERT_NE(file, nullptr);
  // The zeroed buffer is longer than the content, so the text is terminated for the string
  // comparison. A count of exactly 5 also shows that nothing is written around the raw bytes.
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, file.get()), 5u);
  EXPECT_STREQ(text, "bytes");
}

TEST_F(CommonTest, OtherFoldersAndTheGroupContainer) {
  EXPECT_EQ(oZCommon::getDocPathForFile("a.png"), plat::Paths::documentsDirectory() / "a.png");
  EXPECT_EQ(oZCommon::getTmpPathForFile("externalMaskFile"),
            plat::Paths::temporaryDirectory() / "externalMaskFile");
  EXPECT_EQ(oZCommon::getSharedLocationPath("group.vorandelData"), plat::Paths::groupContainerDirectory());
  // An unknown group identifier gives no path at all instead of a default folder.
  EXPECT_FALSE(oZCommon::getSharedLocationPath("group.someoneElse").has_value());
}

TEST_F(CommonTest, RemoveFilesMatchesRelativePathsAtAnyDepth) {
  struct Case {
    const char* pattern;
    std::vector<const char*> left;
  };
  // Patterns are regular expressions searched for anywhere in the path relative to the root.
  // "FEUR" takes the folder with its contents, "layerImage_" takes the nested file but leaves its
  // parent folder, and a malformed pattern removes nothing. Even ".*" leaves the root itself,
  // which is walked afterwards.
  const std::vector<Case> cases = {
      {".*", {}},
      {"FEUR", {"keep.txt", "other", "other/layerImage_2"}},
      {"layerImage_", {"FEUR", "FEUR/0.step", "FEUR/1.step", "keep.txt", "other"}},
      {"[unclosed", {"FEUR", "FEUR/0.step", "FEUR/1.step", "keep.txt", "other", "other/layerImage_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const fs::path root = folder / "remove";
    // Each pattern starts from the same full tree; otherwise the removals of one row would carry
    // into the next.
    fs::remove_all(root);
    for (const char* name : {"FEUR/0.step", "FEUR/1.step", "keep.txt", "other/layerImage_2"})
      writeFile(root / name, 3);
    oZCommon::removeFilesInPath(c.pattern, root);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      left.push_back(entry.path().lexically_relative(root).string());
    }
    // Directory iteration has no fixed order, so the result is sorted, and the expected lists must
    // be written in sorted order too.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end()));
  }
}

TEST_F(CommonTest, MoveFilesKeepsRelativePaths) {
  const fs::path source = folder / "from";
  const fs::path target = folder / "to";
  // Both files are called mask.png, so a move that dropped the subfolders would make them collide
  // in the target.
  writeFile(source / "maskLib/one/mask.png", 4);
  writeFile(source / "maskLib/two/mask.png", 4);
  writeFile(source / "stay.txt", 4);
  fs::create_directories(target);
  // The pattern is anchored to the start of the relative path, and the target folder exists
  // beforehand. The matched folder has to vanish from the source, not just its files.
  oZCommon::moveFilesFromPathToPath("^maskLib", source, target);
  EXPECT_TRUE(fs::exists(target / "maskLib/one/mask.png"));
  EXPECT_TRUE(fs::exists(target / "maskLib/two/mask.png"));
  EXPECT_FALSE(fs::exists(source / "maskLib"));
  EXPECT_TRUE(fs::exists(source / "stay.txt"));
}

TEST_F(CommonTest, FolderSizeCountsEveryEntryBelowAFolderOnly) {
  std::error_code error;
  writeFile(folder / "tree/a.bin", 10);
  writeFile(folder / "tree/sub/b.bin", 20);
  const uint64_t before = sizeForFolderAtPath(folder / "tree", error);
  // Only a lower bound, because subfolders may add a size of their own that depends on the file
  // system. The next check compares growth instead, where a new file of 1000 bytes must add
  // exactly 1000.
  EXPECT_GE(before, 30u);
  writeFile(folder / "tree/sub/c.bin", 1000);
  EXPECT_EQ(sizeForFolderAtPath(folder / "tree", error), before + 1000);
  EXPECT_FALSE(error);
  // A path to a single file counts as 0, the same as a missing path, although the file holds 10
  // bytes.
  EXPECT_EQ(sizeForFolderAtPath(folder / "tree/a.bin", error), 0u);
  EXPECT_EQ(sizeForFolderAtPath(folder / "missing", error), 0u);
}

TEST_F(CommonTest, ModelTablesMatchByPrefixInRowOrder) {
  struct Case {
    const char* model;
    int preview;
    int maxImage;
  };
  // Rows must be matched with care for shared beginnings: "iPhone10,3" starts like "iPhone1,2" but
  // has to get 1024 and 3264, not 480 and 2048. A bare "iPhone1" prefix tried too early would
  // break it. A model of no listed family, such as "Pixel7", falls back to 1024 and 2048.
  const std::vector<Case> cases = {
      {"x86_64", 1024, 4096},     {"i386", 1024, 4096},      {"iPhone1,2", 480, 2048},
      {"iPhone2,1", 480, 2048},   {"iPhone3,1", 480, 2592},  {"iPhone4,1", 720, 3264},
      {"iPhone5,2", 1024, 3264},  {"iPod1,1", 480, 2048},    {"iPod3,1", 480, 2048},
      {"iPod4,1", 720, 2048},     {"iPod5,1", 1024, 3264},   {"iPad1,1", 1024, 2048},
      {"iPad2,5", 1024, 4096},    {"iPad3,4", 1024, 4096},   {"iPhone6,1", 1024, 3264},
      {"iPhone7,2", 1024, 3264},  {"iPhone8,1", 1024, 4000}, {"iPad13,8", 1024, 4096},
      {"iPhone10,3", 1024, 3264}, {"Pixel7", 1024, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    useDevice(c.model, InterfaceIdiom::Phone);
    EXPECT_EQ(oZCommon::getPreviewResolution(), c.preview);
    EXPECT_EQ(oZCommon::getMaxSupportedImageDim(), c.maxImage);
  }
}

TEST_F(CommonTest, ModelPredicates) {
  struct Case {
    const char* model;
    bool below4, below5, above6s, above7, above8, has3GB, iPadPro;
  };
  // The predicates go by the hardware identifier, whose number differs from the product name:
  // "iPhone8,1" is a 6s, so it passes the 6s test but not the 7 or 8 tests. Memory depends on the
  // part after the comma as well, as "iPhone9,2" and "iPhone9,1" show. A name without a number
  // satisfies none of them.
  const std::vector<Case> cases = {
      {"iPhone3,1", true, true, false, false, false, false, false},
      {"iPod4,1", true, true, false, false, false, false, false},
      {"iPhone5,1", false, true, false, false, false, false, false},
      {"iPod5,1", false, true, false, false, false, false, false},
      {"iPhone8,1", false, false, true, false, false, false, false},
      {"iPhone9,2", false, false, true, true, false, true, false},
      {"iPhone9,1", false, false, true, true, false, false, false},
      {"iPhone10,3", false, false, true, true, true, true, false},
      {"iPhone10,4", false, false, true, true, true, false, false},
      {"iPhone12,1", false, false, true, true, true, true, false},
      {"iPhone", false, false, false, false, false, false, false},
      {"iPad5,3", false, false, false, false, false, false, false},
      {"iPad6,7", false, false, false, false, false, false, true},
      {"x86_64", false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    useDevice(c.model, InterfaceIdiom::Phone);
    EXPECT_EQ(oZCommon::isiPhone4OrBelow(), c.below4);
    EXPECT_EQ(oZCommon::isiPhone5OrBelow(), c.below5);
    EXPECT_EQ(oZCommon::isiPhone6sOrAbove(), c.above6s);
    EXPECT_EQ(oZCommon::isiPhone7OrAbove(), c.above7);
    EXPECT_EQ(oZCommon::isiPhone8OrAbove(), c.above8);
    EXPECT_EQ(oZCommon::isiPhoneHas3GBOrMore(), c.has3GB);
    EXPECT_EQ(oZCommon::isiPadProOrAbove(), c.iPadPro);
  }
}

TEST_F(CommonTest, GpuAndMaskSidesFollowHighResolutionImport) {
  struct Case {
    const char* model;
    bool highResolution;
    int gpu, mask;
  };
  // High-resolution import raises the GPU side from 4096 to 6000, even on an old phone, but leaves
  // the mask side alone. The mask limit depends on the model: 1600 for "iPhone3,1", 3264 in the
  // other rows.
  const std::vector<Case> cases = {
      {"iPhone10,3", false, 4096, 3264},
      {"iPhone10,3", true, 6000, 3264},
      {"iPhone3,1", true, 6000, 1600},
      {"iPad13,8", true, 6000, 3264},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    useDevice(c.model, InterfaceIdiom::Phone);
    oZSettings::getSettings().setUseHighResolutionImport(c.highResolution);
    EXPECT_EQ(oZCommon::getMaxSupportedGPUDim(), c.gpu);
    EXPECT_EQ(oZCommon::getMaxSupportedMaskDim(), c.mask);
  }
}

TEST_F(CommonTest, DesktopDefaultsToGenerousLimits) {
  // No device is chosen here, so the desktop profile set by the base fixture answers. It passes
  // the iPad Pro test without being an iPad, so that predicate is better read as a capability
  // level.
  EXPECT_FALSE(oZCommon::isInterfaceiPhone());
  EXPECT_EQ(oZCommon::getPreviewResolution(), 1024);
  EXPECT_EQ(oZCommon::getMaxSupportedImageDim(), 4096);
  EXPECT_TRUE(oZCommon::isiPadProOrAbove());
  EXPECT_FALSE(oZCommon::isSlowProcessor());
  oZSettings::getSettings().setUseHighResolutionImport(true);
  EXPECT_EQ(oZCommon::getMaxSupportedGPUDim(), 6000);
}

TEST_F(CommonTest, ScreenFacts) {
  struct Case {
    const char* model;
    InterfaceIdiom idiom;
    double width, height, scale;
    bool fiveSOrBelow, fourInch, plus, portrait, retina, slow;
    int iPhoneWidth;
  };
  // Several answers follow the current dimensions, not the model. "iPhone10,2" turned to 736 by
  // 414 counts as 5S or below, since its height is now 414, and no longer passes the four-inch
  // test, which the taller rows do pass. A tablet reports an iPhone width of 375 whatever its own
  // width is.
  const std::vector<Case> cases = {
      {"iPhone3,1", InterfaceIdiom::Phone, 320, 480, 2, true, false, false, true, true, true, 320},
      {"iPhone6,1", InterfaceIdiom::Phone, 320, 568, 2, true, true, false, true, true, false, 320},
      {"iPhone10,2", InterfaceIdiom::Phone, 414, 736, 3, false, true, true, true, true, false, 414},
      {"iPhone10,2", InterfaceIdiom::Phone, 736, 414, 3, true, false, true, false, true, false, 736},
      {"iPad2,1", InterfaceIdiom::Tablet, 1024, 768, 1, false, true, true, false, false, true, 375},
  };
  for (const Case& c : cases) {
    // The width is part of the trace because two rows share the same model.
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.width));
    useDevice(c.model, c.idiom, c.width, c.height, c.scale);
    EXPECT_EQ(oZCommon::getScreenSize(), (plat::Size{c.width, c.height}));
    EXPECT_EQ(oZCommon::isiPhone5SOrBelow(), c.fiveSOrBelow);
    EXPECT_EQ(oZCommon::isFourInchScreen(), c.fourInch);
    EXPECT_EQ(oZCommon::isPlusSize(), c.plus);
    EXPECT_EQ(oZCommon::isUserInterfaceOrientationPortrait(), c.portrait);
    EXPECT_EQ(oZCommon::isRetinaDisplay(), c.retina);
    EXPECT_EQ(oZCommon::isSlowProcessor(), c.slow);
    EXPECT_EQ(oZCommon::getiPhoneWidth(), c.iPhoneWidth);
  }
}

TEST_F(CommonTest, ScreenFactsFollowTheKeyWindowOnTheMainThread) {
  // The profile disagrees with every window below.
  useDevice("iPad13,8", InterfaceIdiom::Tablet, 1366, 1024, 1);
  struct Case {
    const char* label;
    plat::ui::HeadlessScreenOptions screen;
    double rootViewWidth;  // 0: no root controller
    bool phone, retina, portrait, fiveSOrBelow;
    int iPhoneWidth;
  };
  // The iPhone width comes from the root view when there is one: 300 in the second row although
  // the window is 414 wide. Without a root controller the window's 375 is used, and a tablet gives
  // 375 even with a root view of 1024.
  const std::vector<Case> cases = {
      {"phone", {{375, 667}, InterfaceIdiom::Phone, 3}, 0, true, true, true, false, 375},
      {"phone with a narrower root view",
       {{414, 736}, InterfaceIdiom::Phone, 2},
       300,
       true,
       true,
       true,
       false,
       300},
      {"small phone in landscape",
       {{568, 320}, InterfaceIdiom::Phone, 1},
       568,
       true,
       false,
       false,
       true,
       568},
      {"tablet in landscape", {{1024, 768}, InterfaceIdiom::Tablet, 2}, 1024, false, true, false, false, 375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The driver lives for one pass of the loop, and its window is the key window meanwhile. Once
    // the last one is gone, the checks after the loop see the profile again.
    plat::ui::HeadlessDriver driver(c.screen);
    if (c.rootViewWidth > 0) {
      auto controller = plat::ui::ViewController::make<plat::ui::ViewController>();
      driver.window().setRootViewController(controller);
      controller->view()->setFrame({0, 0, c.rootViewWidth, c.screen.size.height});
    }
    EXPECT_EQ(oZCommon::getScreenSize(), c.screen.size);
    EXPECT_EQ(oZCommon::isInterfaceiPhone(), c.phone);
    EXPECT_EQ(oZCommon::isRetinaDisplay(), c.retina);
    EXPECT_EQ(oZCommon::isUserInterfaceOrientationPortrait(), c.portrait);
    EXPECT_EQ(oZCommon::isiPhone5SOrBelow(), c.fiveSOrBelow);
    EXPECT_EQ(oZCommon::getiPhoneWidth(), c.iPhoneWidth);
    // Windows are the main thread's; other threads get the profile's answer.
    plat::Size elsewhere;
    // Joining at once guarantees that the other thread's write is complete before the value is
    // compared.
    std::thread([&] { elsewhere = oZCommon::getScreenSize(); }).join();
    EXPECT_EQ(elsewhere, (plat::Size{1366, 1024}));
  }
  // Without a window the profile answers again.
  EXPECT_EQ(oZCommon::getScreenSize(), (plat::Size{1366, 1024}));
  // The profile has scale 1 while the last window had scale 2, so this also shows that no window
  // answer was kept.
  EXPECT_FALSE(oZCommon::isRetinaDisplay());
}

TEST_F(CommonTest, FastBlurNeedsARealDeviceAndGpuKernels) {
  struct Case {
    const char* model;
    bool gpuRunsKernels;
    bool expected;
  };
  // Both conditions have to hold: "x86_64" is refused although its GPU runs kernels, and a real
  // model is refused when it does not.
  const std::vector<Case> cases = {
      {"x86_64", true, false},
      {"iPad13,8", true, true},
      {"iPad13,8", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    useDevice(c.model, InterfaceIdiom::Tablet);
    // The hook refers to the current row, which stays alive in cases until the test ends; the base
    // teardown then clears the hook.
    oZCommon::setGPUKernelSupportQuery([&] { return c.gpuRunsKernels; });
    EXPECT_EQ(oZCommon::isFastBlurSupported(), c.expected);
  }
}

TEST_F(CommonTest, NetworkAlertOnlyWhenAskedAndUnreachable) {
  std::vector<std::string> alerts;
  // The presenter replaces the real alert with a record in a local list, so calls can be counted.
  // It holds a reference to that list and must be cleared before anyone uses it after the test.
  oZCommon::setAlertPresenter(
      [&](const std::string& title, const std::string& message, const std::string& button) {
        alerts.push_back(title + "|" + message + "|" + button);
      });
  plat::Reachability::shared().setOverride(true);
  EXPECT_TRUE(oZCommon::isNetworkAvailableWithMessage(true));
  plat::Reachability::shared().setOverride(false);
  EXPECT_FALSE(oZCommon::isNetworkAvailableSilent());
  EXPECT_FALSE(oZCommon::isNetworkAvailableWithMessage(false));
  // Covers the three calls so far: reachable and asked, unreachable through the silent form, and
  // unreachable with the message declined. Only the next call, unreachable and asked, may add an
  // entry, and exactly one.
  EXPECT_TRUE(alerts.empty());
  EXPECT_FALSE(oZCommon::isNetworkAvailableWithMessage(true));
  EXPECT_EQ(alerts, std::vector<std::string>{
                        "No Internet Connection|Please check your networking configuration.|Okay"});
}

TEST_F(CommonTest, VersionStrings) {
  EXPECT_EQ(oZCommon::getAppVersionString(), plat::Bundle::shortVersionString());
  // The build number follows in brackets after a space, so version 2.1 with build 40 reads "2.1
  // (40)".
  EXPECT_EQ(oZCommon::getAppVersionBuildString(),
            plat::Bundle::shortVersionString() + " (" + plat::Bundle::bundleVersion() + ")");
}

}  // namespace
