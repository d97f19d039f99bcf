#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "StartupFixture.h"
#include "core/KPPackageInstaller.h"
#include "document/KPSession.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// The exclusive-or with 0 leaves a package as the zip archive it is.
constexpr std::int8_t kNotScrambled = 0;

class PackageInstallerTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    writeFile(inbox() / "dropped.vdl", "dropped by the system");
  }

  fs::path stage(const fs::path& package, const char* stagingName) {
    std::string error;
    fs::path staged = KPPackageInstaller::stageOpenedFile(package, stagingName,
                                                          KPPackageInstaller::kMaxProjectPackageBytes, error);
    EXPECT_FALSE(staged.empty()) << error;
    return staged;
  }

  static std::set<std::string> newEntries(const std::set<std::string>& before, const fs::path& folder) {
    std::set<std::string> added;
    for (const std::string& name : entriesOf(folder)) {
      if (!before.count(name)) added.insert(name);
    }
    return added;
  }

  static std::string readFile(const fs::path& path) {
    return plat::FileUtils::readText(path).value_or("<missing>");
  }
};

}  // namespace

TEST_F(PackageInstallerTest, ProjectPackageBecomesANewSession) {
  const fs::path package = makePackage("p.vdl", sessionFiles(), oZFileEncryptor::kProjectPackageKey);
  KPPackageInstaller installer(recorder.interface());

  const auto first = installer.installProject(stage(package, KPPackageInstaller::kProjectStagingName));
  const auto second = installer.installProject(stage(package, KPPackageInstaller::kProjectStagingName));

  ASSERT_TRUE(first.installed) << first.error;
  ASSERT_TRUE(second.installed) << second.error;
  EXPECT_NE(first.folder, second.folder);
  EXPECT_EQ(first.folder.parent_path(), dataRoot());
  EXPECT_TRUE(KPSession::isSessionFolder(first.folder));
  EXPECT_EQ(readFile(first.folder / "layerImage_3_12"), jpegBytes());
  EXPECT_EQ(readFile(first.folder / oZMaskHistory::kStartMaskFileName), "start");
  EXPECT_EQ(entriesOf(first.folder).size(), sessionFiles().size());
  EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kProjectStagingName));
  EXPECT_FALSE(fs::exists(oZCommon::getTmpPathForFile(KPPackageInstaller::kProjectWorkingName)));
  EXPECT_TRUE(entriesOf(inbox()).empty());
  EXPECT_EQ(recorder.messages, (std::vector<std::string>{"New project imported", "New project imported"}));
  EXPECT_EQ(recorder.uncovers, 2);
  EXPECT_EQ(recorder.sessionUpdates, 2);
}

TEST_F(PackageInstallerTest, MaskPackageBecomesALibraryItem) {
  const fs::path package = makePackage("m.qmask", maskFiles(), oZFileEncryptor::kMaskPackageKey);
  KPPackageInstaller installer(recorder.interface());

  const auto result = installer.installMask(stage(package, KPPackageInstaller::kMaskStagingName));

  ASSERT_TRUE(result.installed) << result.error;
  EXPECT_EQ(result.folder.parent_path(), oZMaskLibrary::getMaskLibraryPath());
  EXPECT_EQ(oZMaskLibrary::itemsInFolder(oZMaskLibrary::getMaskLibraryPath()),
            std::vector<std::string>{result.folder.filename().string()});
  EXPECT_EQ(readFile(result.folder / "maskIcon.png"), pngBytes());
  EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kMaskStagingName));
  EXPECT_EQ(entriesOf(inbox()).size(), 1u);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"New mask installed"});
  EXPECT_EQ(recorder.maskLibraryUpdates, 1);
}

// A session folder zipped by hand, as a user sends it along.
TEST_F(PackageInstallerTest, PlainZipOfASessionIsInstalledAsAProject) {
  const fs::path package = makePackage("plain.zip", sessionFiles(), kNotScrambled);
  KPPackageInstaller installer(recorder.interface());

  const auto result = installer.installProject(stage(package, KPPackageInstaller::kProjectStagingName));

  ASSERT_TRUE(result.installed) << result.error;
  EXPECT_TRUE(KPSession::isSessionFolder(result.folder));
  EXPECT_EQ(readFile(result.folder / "layerImage_3_12"), jpegBytes());
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"New project imported"});
}

TEST_F(PackageInstallerTest, RefusedPackagesLeaveNothingInstalled) {
  struct Case {
    const char* label;
    bool mask;
    Files files;
    std::int8_t key;
  };
  Files unexpectedName = sessionFiles();
  unexpectedName["notes.txt"] = "hello";
  Files nested = sessionFiles();
  nested["sub/historyFile"] = "";
  Files noHistory = sessionFiles();
  noHistory.erase("historyFile");
  Files fakeImage = sessionFiles();
  fakeImage["layerImage_3_12"] = "not a jpeg";
  Files noIcon = maskFiles();
  noIcon.erase("maskIcon.png");
  Files fakeIcon = maskFiles();
  fakeIcon["maskIcon.png"] = jpegBytes();
  const Case cases[] = {
      {"unexpected file", false, unexpectedName, oZFileEncryptor::kProjectPackageKey},
      {"sub-folder", false, nested, oZFileEncryptor::kProjectPackageKey},
      {"no history file", false, noHistory, oZFileEncryptor::kProjectPackageKey},
      {"layer image of another format", false, fakeImage, oZFileEncryptor::kProjectPackageKey},
      {"scrambled with the mask key", false, sessionFiles(), oZFileEncryptor::kMaskPackageKey},
      {"mask without icon", true, noIcon, oZFileEncryptor::kMaskPackageKey},
      {"icon of another format", true, fakeIcon, oZFileEncryptor::kMaskPackageKey},
      {"mask scrambled with the project key", true, maskFiles(), oZFileEncryptor::kProjectPackageKey},
      {"mask as a plain zip", true, maskFiles(), kNotScrambled},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    recorder = {};
    writeFile(inbox() / "dropped", "x");
    const fs::path destination = c.mask ? oZMaskLibrary::getMaskLibraryPath() : dataRoot();
    fs::create_directories(destination);
    const fs::path package = makePackage("package" + std::to_string(index++), c.files, c.key);
    const auto before = entriesOf(destination);
    KPPackageInstaller installer(recorder.interface());
    const auto result =
        c.mask ? installer.installMask(stage(package, KPPackageInstaller::kMaskStagingName))
               : installer.installProject(stage(package, KPPackageInstaller::kProjectStagingName));

    EXPECT_FALSE(result.installed);
    EXPECT_FALSE(result.error.empty());
    std::set<std::string> added = newEntries(before, destination);
    added.erase(KPPackageInstaller::kMaskStagingName);
    added.erase(KPPackageInstaller::kProjectStagingName);
    EXPECT_TRUE(added.empty()) << *added.begin();
    EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kMaskStagingName));
    EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kProjectStagingName));
    EXPECT_TRUE(entriesOf(inbox()).empty());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{c.mask ? "Corrupted mask" : "Corrupted project"});
    EXPECT_EQ(recorder.uncovers, 1);
    EXPECT_EQ(recorder.sessionUpdates + recorder.maskLibraryUpdates, 0);
  }
}

TEST_F(PackageInstallerTest, MissingStagingFileSaysTheCopyFailed) {
  KPPackageInstaller installer(recorder.interface());
  const auto result = installer.installMask(dataRoot() / KPPackageInstaller::kMaskStagingName);
  EXPECT_FALSE(result.installed);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"Unable copy file"});
  EXPECT_EQ(recorder.uncovers, 1);
  EXPECT_EQ(entriesOf(inbox()).size(), 1u);
}

TEST_F(PackageInstallerTest, JSONProjectBecomesASessionAndOnlyAnInboxCopyIsDeleted) {
  const std::string json = R"({"canvasSize": [100, 80], "layers": []})";
  const fs::path userFile = folder / "mine.vjt";
  writeFile(userFile, json);
  writeFile(inbox() / "sent.vjt", json);
  KPPackageInstaller installer(recorder.interface());

  const fs::path fromUser = installer.installJSONProject(userFile);
  const fs::path fromInbox = installer.installJSONProject(inbox() / "sent.vjt");

  for (const fs::path& session : {fromUser, fromInbox}) {
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(session.parent_path(), dataRoot());
    EXPECT_EQ(readFile(session / "KPProject.json"), json);
    EXPECT_EQ(readFile(session / "historyFile"), "");
    EXPECT_EQ(readFile(session / "mark"), "");
  }
  EXPECT_NE(fromUser, fromInbox);
  EXPECT_TRUE(fs::exists(userFile));
  EXPECT_FALSE(fs::exists(inbox() / "sent.vjt"));
  EXPECT_EQ(recorder.sessionUpdates, 2);
}

TEST_F(PackageInstallerTest, JSONProjectThatIsNotAnObjectIsRefusedAndKept) {
  const auto before = entriesOf(dataRoot());
  for (const std::string& text : {std::string("[1, 2]"), std::string("{not json"), std::string()}) {
    SCOPED_TRACE(text);
    writeFile(inbox() / "bad.vjt", text);
    EXPECT_TRUE(KPPackageInstaller(recorder.interface()).installJSONProject(inbox() / "bad.vjt").empty());
    EXPECT_TRUE(fs::exists(inbox() / "bad.vjt"));
  }
  EXPECT_TRUE(KPPackageInstaller(recorder.interface()).installJSONProject(folder / "absent.vjt").empty());
  EXPECT_EQ(entriesOf(dataRoot()), before);
  EXPECT_EQ(recorder.sessionUpdates, 0);
}

TEST_F(PackageInstallerTest, OversizedPackageIsRefusedBeforeAnyCopy) {
  const fs::path huge = folder / "huge.qmask";
  std::ofstream(huge, std::ios::binary).put('P');
  fs::resize_file(huge, KPPackageInstaller::kMaxMaskPackageBytes + 1);  // sparse: no disk used
  std::string error;
  EXPECT_TRUE(KPPackageInstaller::stageOpenedFile(huge, KPPackageInstaller::kMaskStagingName,
                                                  KPPackageInstaller::kMaxMaskPackageBytes, error)
                  .empty());
  EXPECT_NE(error.find("1024 MiB"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kMaskStagingName));
}

TEST_F(PackageInstallerTest, LeftoversOfInterruptedInstallsAreRemoved) {
  const fs::path library = oZMaskLibrary::getMaskLibraryPath();
  for (const fs::path& leftover : {dataRoot() / ".A1.incoming", dataRoot() / "..A1.incoming.staging-x7Yz2Q",
                                   library / ".B2.incoming", library / "..B2.incoming.staging-Qq1234"})
    writeFile(leftover / "historyFile", "");
  writeFile(dataRoot() / "importedProject-C3.zip", "staged");
  writeFile(dataRoot() / "KEPT" / "historyFile", "");
  writeFile(dataRoot() / ".hidden-but-not-ours" / "x", "");
  writeFile(library / "ITEM" / "maskIcon.png", pngBytes());
  const std::set<std::string> keptInRoot = {"KEPT", ".hidden-but-not-ours"};

  KPPackageInstaller::removeLeftovers();

  for (const char* removed : {".A1.incoming", "..A1.incoming.staging-x7Yz2Q", "importedProject-C3.zip"})
    EXPECT_FALSE(entriesOf(dataRoot()).count(removed)) << removed;
  for (const std::string& kept : keptInRoot) EXPECT_TRUE(entriesOf(dataRoot()).count(kept)) << kept;
  EXPECT_EQ(entriesOf(library), std::set<std::string>{"ITEM"});
}
