/*
 * Runs the package installer against real folders and checks both what it leaves on disk and what
 * it reports. A package is built from a set of files and a key, staged in the data root, then
 * installed as a session folder or a mask library item; JSON projects are installed directly,
 * without staging. The recorder collects the messages, uncovers and list updates that the
 * installer sends through its interface. The other tests cover the size limits and the sweep that
 * removes what interrupted work left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "StartupFixture.h"
#include "classic/KPCommonViewController.h"
#include "core/KPPackageInstaller.h"
#include "core/oZCommon.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPMetalContext.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// The exclusive-or with 0 leaves a package as the zip archive it is.
constexpr std::int8_t kNotScrambled = 0;

class PackageInstallerTest : public StartupTest {
 protected:
  // The context is tested first because device() must not be called through a null pointer.
  static bool gpuAvailable() {
    const auto metal = KPMetalContext::defaultContext();
    return metal && metal->device();
  }

  // Puts a file in the inbox before each test, so that the tests can tell which outcomes clear the
  // inbox: an installed project does, an installed mask does not.
  void SetUp() override {
    StartupTest::SetUp();
    writeFile(inbox() / "dropped.vdl", "dropped by the system");
  }

  // The project limit serves for masks too, as the packages made here are small; the mask limit
  // has a test of its own. A failed staging is recorded but does not stop the test, and the empty
  // path goes on to the installer.
  fs::path stage(const fs::path& package, const char* stagingName) {
    std::string error;
    fs::path staged = KPPackageInstaller::stageOpenedFile(package, stagingName,
                                                          KPPackageInstaller::kMaxProjectPackageBytes, error);
    EXPECT_FALSE(staged.empty()) << error;
    return staged;
  }

  // Compares against a listing taken earlier, since the folder can already hold entries that have
  // nothing to do with the install under test.
  static std::set<std::string> newEntries(const std::set<std::string>& before, const fs::path& folder) {
    std::set<std::string> added;
    for (const std::string& name : entriesOf(folder)) {
      if (!before.count(name)) added.insert(name);
    }
    return added;
  }

  // The placeholder keeps a missing file apart from an empty one, which the JSON test expects for
  // historyFile and mark.
  static std::string readFile(const fs::path& path) {
    return plat::FileUtils::readText(path).value_or("<missing>");
  }
};

}  // namespace

TEST_F(PackageInstallerTest, ProjectPackageBecomesANewSession) {
  const fs::path package = makePackage("p.vdl", sessionFiles(), oZFileEncryptor::kProjectPackageKey);
  KPPackageInstaller installer(recorder.interface());

  const auto first = installer.installProject(stage(package, KPPackageInstaller::kProjectStagingName));
  // The package has to be staged again because an install removes its staged copy. Installing the
  // same package twice must give two sessions, not replace the first.
  const auto second = installer.installProject(stage(package, KPPackageInstaller::kProjectStagingName));

  ASSERT_TRUE(first.installed) << first.error;
  ASSERT_TRUE(second.installed) << second.error;
  EXPECT_NE(first.folder, second.folder);
  EXPECT_EQ(first.folder.parent_path(), dataRoot());
  EXPECT_TRUE(KPSession::isSessionFolder(first.folder));
  EXPECT_EQ(readFile(first.folder / "layerImage_3_12"), jpegBytes());
  EXPECT_EQ(readFile(first.folder / oZMaskHistory::kStartMaskFileName), "start");
  // With equal counts, nothing beyond the packed files, such as the archive itself, has stayed in
  // the session.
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
  // The one entry is the file from SetUp: a mask that installs leaves the inbox alone, whereas a
  // refused one clears it, as the refusal cases below show.
  EXPECT_EQ(entriesOf(inbox()).size(), 1u);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"New mask installed"});
  EXPECT_EQ(recorder.maskLibraryUpdates, 1);
}

// A session folder zipped by hand, as a user sends it along.
TEST_F(PackageInstallerTest, PlainZipOfASessionIsInstalledAsAProject) {
  // Only projects may come unscrambled; a mask packed the same way is among the refused cases
  // below.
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
  // Each set starts from a valid one and changes a single thing, so a refusal can be put down to
  // that change.
  Files unexpectedName = sessionFiles();
  unexpectedName["notes.txt"] = "hello";
  Files nested = sessionFiles();
  // historyFile is an accepted name, so only its place in a sub-folder can be the reason for the
  // refusal.
  nested["sub/historyFile"] = "";
  Files noHistory = sessionFiles();
  noHistory.erase("historyFile");
  Files fakeImage = sessionFiles();
  fakeImage["layerImage_3_12"] = "not a jpeg";
  Files noIcon = maskFiles();
  noIcon.erase("maskIcon.png");
  Files fakeIcon = maskFiles();
  // These are the bytes of a real picture, but a JPEG under a .png name: the content has to match,
  // not just the extension.
  fakeIcon["maskIcon.png"] = jpegBytes();
  Files bomb = sessionFiles();
  // Zeros shrink to about a thousandth under deflate, roughly 80 KiB here, so the size of the
  // package gives no hint of what it unpacks to.
  bomb["layerMask_3_12"] = std::string(size_t{80} << 20, '\0');
  const Case cases[] = {
      {"unexpected file", false, unexpectedName, oZFileEncryptor::kProjectPackageKey},
      {"sub-folder", false, nested, oZFileEncryptor::kProjectPackageKey},
      {"no history file", false, noHistory, oZFileEncryptor::kProjectPackageKey},
      {"layer image of another format", false, fakeImage, oZFileEncryptor::kProjectPackageKey},
      {"scrambled with the mask key", false, sessionFiles(), oZFileEncryptor::kMaskPackageKey},
      {"mask without icon", true, noIcon, oZFileEncryptor::kMaskPackageKey},
      {"icon of another format", true, fakeIcon, oZFileEncryptor::kMaskPackageKey},
      {"mask scrambled with the project key", true, maskFiles(), oZFileEncryptor::kProjectPackageKey},
      {"80 MiB packed a thousandfold", false, bomb, oZFileEncryptor::kProjectPackageKey},
      {"mask as a plain zip", true, maskFiles(), kNotScrambled},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Messages and counts must start afresh, as the checks below expect exact numbers for one
    // install.
    recorder = {};
    // The round before has emptied the inbox, so each round needs a new file to show that a
    // refusal clears it.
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
    // The staging names are taken out so that added holds only what looks like an installed item;
    // that the staged copies are gone from the data root is checked separately below.
    added.erase(KPPackageInstaller::kMaskStagingName);
    added.erase(KPPackageInstaller::kProjectStagingName);
    // The message is evaluated only when the check fails, which means the set has a first element;
    // begin() of an empty set must not be dereferenced.
    EXPECT_TRUE(added.empty()) << *added.begin();
    EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kMaskStagingName));
    EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kProjectStagingName));
    EXPECT_TRUE(entriesOf(inbox()).empty());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{c.mask ? "Corrupted mask" : "Corrupted project"});
    // A refusal also has to uncover the interface, and exactly once, just as a successful install
    // does.
    EXPECT_EQ(recorder.uncovers, 1);
    EXPECT_EQ(recorder.sessionUpdates + recorder.maskLibraryUpdates, 0);
  }
}

TEST_F(PackageInstallerTest, MissingStagingFileSaysTheCopyFailed) {
  KPPackageInstaller installer(recorder.interface());
  // Nothing was staged, so the path names no file. This gives a message of its own instead of
  // "Corrupted mask", and the inbox keeps its file.
  const auto result = installer.installMask(dataRoot() / KPPackageInstaller::kMaskStagingName);
  EXPECT_FALSE(result.installed);
  EXPECT_EQ(recorder.messages, std::vector<std::string>{"Unable copy file"});
  EXPECT_EQ(recorder.uncovers, 1);
  EXPECT_EQ(entriesOf(inbox()).size(), 1u);
}

TEST_F(PackageInstallerTest, JSONProjectBecomesASessionOfItsLayersAndOnlyAnInboxCopyIsDeleted) {
  if (!gpuAvailable()) GTEST_SKIP() << "no GPU device";
  const std::string json =
      R"({"canvasSize": [100, 80], "layers": [{"blendInfo": {}}, {"blendInfo": {"scale": [0, 1]}}]})";
  const fs::path userFile = folder / "mine.vjt";
  writeFile(userFile, json);
  writeFile(inbox() / "sent.vjt", json);
  KPPackageInstaller installer(recorder.interface());

  const fs::path fromUser = installer.installJSONProject(userFile);
  const fs::path fromInbox = installer.installJSONProject(inbox() / "sent.vjt");

  // Both sources must lead to the same kind of session; they differ only in what happens to the
  // source file, which is checked after the loop.
  for (const fs::path& session : {fromUser, fromInbox}) {
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(session.parent_path(), dataRoot());
    EXPECT_FALSE(fs::exists(session / "KPProject.json"));
    EXPECT_EQ(readFile(session / "historyFile"), "");
    EXPECT_EQ(readFile(session / "mark"), "");
    const auto layers = KPLayerStack::readLayersInFolder(session);
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->size(), 1u);  // the layer without a usable placement is skipped
    // The file name is built from the ID read back from the stored stack, so the stack and the
    // image files must agree on it.
    EXPECT_TRUE(fs::exists(session / ("layerImage_" + std::to_string(layers->front()->layerID()) + "_0")));
    EXPECT_EQ(KPPackageInstaller::problemWithSessionFolder(session), "");
  }
  EXPECT_NE(fromUser, fromInbox);
  EXPECT_TRUE(fs::exists(userFile));
  EXPECT_FALSE(fs::exists(inbox() / "sent.vjt"));
  EXPECT_EQ(recorder.sessionUpdates, 2);
  // Unlike a package, a JSON project that installs shows no message; the two session updates are
  // its only report.
  EXPECT_TRUE(recorder.messages.empty());
}

// Any JSON object used to become a listed session that opened empty.
TEST_F(PackageInstallerTest, JSONProjectThatYieldsNoLayerIsRefusedAsCorruptedAndLeavesNoSession) {
  if (!gpuAvailable()) GTEST_SKIP() << "no GPU device";
  const auto before = entriesOf(dataRoot());
  for (const std::string& text : {std::string(R"({"canvasSize": [100, 80], "layers": []})"),
                                  std::string(R"({"canvasSize": [100, 80], "layers": [{"blendInfo": 3}]})"),
                                  std::string(R"({"anything": true})")}) {
    SCOPED_TRACE(text);
    // Only the messages are cleared, so sessionUpdates adds up over all three texts and the check
    // after the loop covers every round.
    recorder.messages.clear();
    writeFile(inbox() / "empty.vjt", text);
    EXPECT_TRUE(KPPackageInstaller(recorder.interface()).installJSONProject(inbox() / "empty.vjt").empty());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"Corrupted project"});
    // Comparing the whole listing also catches a session folder that was created before the
    // missing layers were noticed and then left behind.
    EXPECT_EQ(entriesOf(dataRoot()), before);
  }
  EXPECT_EQ(recorder.sessionUpdates, 0);
}

// Covers an array, broken JSON, an empty file and a path that does not exist. No GPU check is
// needed, as these must be refused before any layer is made.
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

// A project of 50 layers at the largest canvas side, stored as the export
// writes it: colour JPEGs at 1.5 bytes a pixel (more than quality 0.8 gives
// a photo), run-length masks at 0.5, and the small files.
TEST(PackageLimitsTest, AFiftyLayerProjectAtTheLargestSidePassesAndABombDoesNot) {
  // The side is widened before the multiplication so that the product is computed in 64 bits.
  constexpr std::uint64_t kPixels = std::uint64_t(KPLayerStack::kMaxBaseSide) * KPLayerStack::kMaxBaseSide;
  std::vector<std::uint64_t> entries(20, 64 << 10);
  for (int layer = 0; layer < 50; ++layer)
    entries.insert(entries.end(), {kPixels * 3 / 2, kPixels / 2, 4096});
  std::uint64_t total = 0;
  for (std::uint64_t bytes : entries) total += bytes;
  const auto limits = KPPackageInstaller::projectPackageLimits();
  // The declared total also serves as the packed size, a ratio of 1, and twice the total as the
  // free disk space. The same project is refused further down when the free space only equals the
  // total, so the check demands some reserve.
  EXPECT_EQ(plat::ZipArchive::problemWithDeclaredSizes(entries, total, 2 * total, limits), "");
  EXPECT_LE(total, KPPackageInstaller::kMaxProjectPackageBytes) << "the package itself may be staged";
  EXPECT_NE(plat::ZipArchive::problemWithDeclaredSizes(entries, total, total, limits), "")
      << "no room left on the disk";
  // Two entries of 550 MiB declare 1100 MiB, while the packed size passed below, 11 << 17 bytes,
  // is 1.375 MiB: a ratio of 800 to 1.
  const std::vector<std::uint64_t> bomb{std::uint64_t{550} << 20, std::uint64_t{550} << 20};
  EXPECT_NE(plat::ZipArchive::problemWithDeclaredSizes(bomb, std::uint64_t{11} << 17, 2 * total, limits), "");
}

TEST_F(PackageInstallerTest, OversizedPackageIsRefusedBeforeAnyCopy) {
  const fs::path huge = folder / "huge.qmask";
  // The temporary stream closes at the end of this statement, so the byte is on file before
  // resize_file extends it to one byte over the limit.
  std::ofstream(huge, std::ios::binary).put('P');
  fs::resize_file(huge, KPPackageInstaller::kMaxMaskPackageBytes + 1);  // sparse: no disk used
  std::string error;
  EXPECT_TRUE(KPPackageInstaller::stageOpenedFile(huge, KPPackageInstaller::kMaskStagingName,
                                                  KPPackageInstaller::kMaxMaskPackageBytes, error)
                  .empty());
  EXPECT_NE(error.find("1024 MiB"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dataRoot() / KPPackageInstaller::kMaskStagingName));
}

TEST_F(PackageInstallerTest, LeftoversOfInterruptedInstallsExportsAndWritesAreRemoved) {
  const fs::path library = oZMaskLibrary::getMaskLibraryPath();
  // Both forms of an unfinished install must go: the .incoming folder itself and the staging
  // folder whose name adds another dot in front and a random ending.
  for (const fs::path& leftover : {library / ".B2.incoming", library / "..B2.incoming.staging-Qq1234"})
    writeFile(leftover / "historyFile", "");
  // Staged copies of an install killed before it ran or finished, the
  // package of a share the editor ended during, and an atomic write cut
  // short. A folder named like a package is a session (the samples are).
  const std::vector<std::string> removedFolders = {".A1.incoming", "..A1.incoming.staging-x7Yz2Q"};
  const std::vector<std::string> removedFiles = {"importedProject-C3.zip", "importedProject.zip",
                                                 "importedMask.zip", "PRJ_0F3A.vdl",
                                                 ".sessionsInfo.tmp-Ab12Cd"};
  for (const std::string& name : removedFolders) writeFile(dataRoot() / name / "historyFile", "");
  for (const std::string& name : removedFiles) writeFile(dataRoot() / name, "cut short");
  writeFile(dataRoot() / "KEPT" / "historyFile", "");
  // The session stays while the unfinished write inside it goes, so the sweep has to look into the
  // sessions as well as at the data root.
  writeFile(dataRoot() / "KEPT" / ".layerStack.tmp-x1Y2z3", "cut short");
  writeFile(dataRoot() / "PRJ_6B30" / "historyFile", "");
  // This and the next two names come close to the patterns without matching: a hidden folder
  // without a known ending, a .tmp- name without the leading dot, and an ending of two characters
  // where the leftovers have six.
  writeFile(dataRoot() / ".hidden-but-not-ours" / "x", "");
  writeFile(dataRoot() / "notes.tmp-x1Y2z3", "");
  writeFile(dataRoot() / ".notes.tmp-x1", "");
  writeFile(library / "ITEM" / "maskIcon.png", pngBytes());
  writeFile(library / "ITEM" / ".maskInfo.tmp-Qw3rTy", "cut short");
  const std::set<std::string> keptInRoot = {"KEPT", "PRJ_6B30", ".hidden-but-not-ours", "notes.tmp-x1Y2z3",
                                            ".notes.tmp-x1"};
  // A project package being made: its work folder and its packing folder,
  // which carries a session's mark; a shared file beside them stays.
  const fs::path temporary = oZCommon::getTmpPathForFile("");
  writeFile(temporary / KPCommonViewController::kProjectWorkFolderName / "layerStack", "cut short");
  // The mark tells this folder from Shared, which has none and stays. In the data root a folder
  // with such a name is a session and is kept, so the place counts as well as the name.
  writeFile(temporary / "PRJ_0F3A" / KPSession::kMarkFileName, "");
  writeFile(temporary / "PRJ_0F3A" / "layerStack", "cut short");
  writeFile(temporary / "Shared" / "picture.png", "handed over");
  writeFile(temporary / ".VorandlPSD.psd.tmp-Zx81Qa", "cut short");

  KPPackageInstaller::removeLeftovers();

  for (const auto& removed : {removedFolders, removedFiles})
    for (const std::string& name : removed) EXPECT_FALSE(entriesOf(dataRoot()).count(name)) << name;
  for (const std::string& kept : keptInRoot) EXPECT_TRUE(entriesOf(dataRoot()).count(kept)) << kept;
  // Exact listings show here that the leftovers are gone and that nothing else was taken; the data
  // root is checked name by name, as it may hold other entries.
  EXPECT_EQ(entriesOf(dataRoot() / "KEPT"), std::set<std::string>{"historyFile"});
  EXPECT_EQ(entriesOf(library), std::set<std::string>{"ITEM"});
  EXPECT_EQ(entriesOf(library / "ITEM"), std::set<std::string>{"maskIcon.png"});
  EXPECT_EQ(entriesOf(temporary), std::set<std::string>{"Shared"});
}
