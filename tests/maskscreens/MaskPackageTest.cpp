/*
 * Takes saved masks through packing, installing and exporting. The path starts in savedItem, where
 * the library saves a freshly made layer; oZMaskPackger then zips the item's folder into a .qmask
 * file and scrambles it. From there a package either goes through staging and installation back
 * into the library, or is handed to an exporter that copies it to the documents or attaches it to
 * a mail. Exporters report their outcome to a delegate, which the tests replace with one that
 * records the calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "MaskLibraryFixture.h"
#include "core/KPPackageInstaller.h"
#include "maskscreens/KPMaskGenericExporter.h"
#include "maskscreens/oZFileEncryptor.h"
#include "maskscreens/oZMaskEmailExporter.h"
#include "maskscreens/oZMaskExporter.h"
#include "maskscreens/oZMaskPackger.h"
#include "maskscreens/oZMaskiTunesExporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/ImageFiles.h"

namespace fs = std::filesystem;

namespace {

// Keeps the callbacks as text in order of arrival, so one comparison checks the outcome, the order
// and that nothing was reported twice.
class RecordingExportDelegate : public oZMaskExporterDelagate {
 public:
  void maskExportCompleted() override { outcomes.push_back("completed"); }
  void maskExportCancelled() override { outcomes.push_back("cancelled"); }
  void maskExportFailed(const std::string& message) override { outcomes.push_back("failed: " + message); }
  std::vector<std::string> outcomes;
};

class MaskPackageTest : public MaskLibraryFixture {
 protected:
  // A saved item of the current layer, with flip flags; its folder.
  fs::path savedItem(int width, int height, uint8_t shade = 0) {
    // The shade shifts the red channel, so two items of equal size can still differ in content.
    makeCurrentLayer(width, height, shade);
    oZMaskLibrary saving(library());
    EXPECT_TRUE(saving.saveCurrentMask());
    // After a save the library's current folder is the new item, which is how its path becomes
    // known.
    const fs::path item = saving.currentMaskFolder();
    // Takes the place of any maskInfo from the save, so the horizontal flip is set and the
    // vertical one is absent.
    plat::PropertyList::write(plat::Value::dictionary({{"fgFlippedH", true}}), item / "maskInfo");
    return item;
  }
  fs::path outFolder() {
    // A folder of its own, apart from the outbox and the thumbnails, so that counting its entries
    // counts packages alone.
    const fs::path out = folder_.path() / "out";
    fs::create_directories(out);
    return out;
  }
  std::shared_ptr<RecordingExportDelegate> delegate = std::make_shared<RecordingExportDelegate>();
};

}  // namespace

TEST_F(MaskPackageTest, PackedItemInstalledIntoAnEmptyLibraryGivesIdenticalFiles) {
  const fs::path item = savedItem(64, 48);
  // Taken before packing and after the flags were written, so the comparison at the end covers
  // maskInfo too.
  const Files original = filesIn(item);
  const auto packages = oZMaskPackger().packageMaskItemsIntoPathCreateThumbnails({item}, outFolder(), false);
  ASSERT_EQ(packages.size(), 1u);
  const std::string name = packages[0].filename().string();
  // The length is 5 for "MASK_", 36 for the characters between and 6 for ".qmask", 47 in all.
  EXPECT_TRUE(name.starts_with("MASK_") && name.ends_with(".qmask") && name.size() == 5 + 36 + 6) << name;

  // Scrambled: the zip signature shows only after the key is undone.
  auto bytes = *plat::FileUtils::readFile(packages[0]);
  EXPECT_NE(std::string(bytes.begin(), bytes.begin() + 2), "PK");
  // XOR with the same key byte undoes itself. At most the first 2048 bytes are treated, and a
  // shorter package ends the loop earlier.
  for (size_t i = 0; i < std::min<size_t>(bytes.size(), 2048); ++i)
    bytes[i] ^= uint8_t(oZFileEncryptor::kMaskPackageKey);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("PK\x03\x04", 4));

  // With the library emptied, whatever is found afterwards can only have come from the package.
  oZMaskLibrary(library()).deleteAllItems();
  std::string error;
  // The opened file is staged first, under a size limit, and the installer works on the staged
  // path and not on the package itself.
  const auto staged = KPPackageInstaller::stageOpenedFile(packages[0], KPPackageInstaller::kMaskStagingName,
                                                          KPPackageInstaller::kMaxMaskPackageBytes, error);
  const auto result = KPPackageInstaller(KPStartupInterface::silent()).installMask(staged);
  ASSERT_TRUE(result.installed) << result.error;
  // Compares names and contents, so a file that is missing, added or changed fails the test.
  EXPECT_EQ(filesIn(result.folder), original);
  oZMaskLibrary installed(library());
  ASSERT_EQ(installed.getMaskItemCount(), 1);
  EXPECT_EQ(installed.getFlipsAtIndex(0), (plat::Size{1, 0}));
}

TEST_F(MaskPackageTest, FoldersThatCannotBePackedOrScrambledGiveNoPackage) {
  const fs::path first = savedItem(20, 20, 10);
  const fs::path second = savedItem(20, 20, 20);
  int calls = 0;
  oZMaskPackger packer([&](const fs::path& package) {
    ++calls;
    // Makes the second scramble fail. The first folder is call 1 and succeeds, the missing folder
    // never gets this far, the second folder is call 2 and fails, and the repeated first folder is
    // call 3. That leaves two packages, which also shows that one failure does not stop the rest.
    return calls != 2 && oZFileEncryptor::encryptFileWithKey(package, oZFileEncryptor::kMaskPackageKey);
  });
  const auto packages = packer.packageMaskItemsIntoPathCreateThumbnails(
      {first, folder_.path() / "missing", second, first}, outFolder(), false);
  EXPECT_EQ(packages.size(), 2u);
  // The plain zip of the failed scramble is not left behind.
  EXPECT_EQ(treeOf(outFolder()).size(), 2u);
}

TEST_F(MaskPackageTest, ThumbnailIsTheIconInTheDesktopCache) {
  const fs::path item = savedItem(500, 250);
  const auto packages = oZMaskPackger().packageMaskItemsIntoPathCreateThumbnails({item}, outFolder(), true);
  ASSERT_EQ(packages.size(), 1u);
  // The cache path is derived from the package's absolute path, so the lookup has to use the same
  // form as the packer did.
  const fs::path thumbnail = plat::ui::FileThumbnail::thumbnailPathFor(
      fs::absolute(packages[0]), plat::ui::FileThumbnail::Size::XXLarge);
  EXPECT_EQ(thumbnail.parent_path(), folder_.path() / "thumbnails" / "xx-large");
  const auto picture = plat::graphics::readPng(thumbnail);
  ASSERT_TRUE(picture);
  // The layer is 500 wide, so a width of 300 shows that the icon was used and not the full
  // picture.
  EXPECT_EQ(picture->pixelWidth(), 300);
  // The PNG is searched as raw bytes: by the desktop thumbnail convention its text entries hold
  // the source's address and modification time, by which a stale thumbnail is recognised.
  const auto bytes = plat::FileUtils::readText(thumbnail).value_or("");
  EXPECT_NE(bytes.find("Thumb::URI"), std::string::npos);
  EXPECT_NE(bytes.find("file://" + fs::absolute(packages[0]).string()), std::string::npos);
  EXPECT_NE(bytes.find("Thumb::MTime"), std::string::npos);
}

TEST_F(MaskPackageTest, ExportersByIndexAndEditionWording) {
  EXPECT_TRUE(std::dynamic_pointer_cast<oZMaskiTunesExporter>(oZMaskExporter::getExporter(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<oZMaskEmailExporter>(oZMaskExporter::getExporter(1)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KPMaskGenericExporter>(oZMaskExporter::getExporter(2)));
  // An index outside 0 to 2 gives a null exporter, which callers must check for.
  EXPECT_FALSE(oZMaskExporter::getExporter(3));
  EXPECT_FALSE(oZMaskExporter::getExporter(-1));
  EXPECT_EQ(oZMaskExporter::getExporter(1)->getExportActionName(), "Emailing...");
  EXPECT_EQ(oZMaskExporter::getExporter(0)->getExportActionName(), "Exporting...");

  struct Row {
    std::string identifier;
    std::string expected;
  };
  const Row rows[] = {{"", "Vorandel (X) mask for Vorandel (X)"},
                      {std::string(oZAppData::kClassicEditionIdentifier), "Vorandel mask for Vorandel"},
                      {std::string(oZAppData::kKovaEditionIdentifier), "Quenlor mask for Quenlor"}};
  for (const Row& row : rows) {
    plat::Bundle::setBundleIdentifierForTesting(row.identifier);
    // The app data has to be made anew for the changed bundle identifier to show in the wording.
    oZAppData::releaseSharedInstance();
    EXPECT_EQ(oZMaskExporter::editionText("Vorandel (X) mask for Vorandel (X)"), row.expected)
        << row.identifier;
  }
}

TEST_F(MaskPackageTest, DocumentsExportNeverReplacesAndCountsOnlyCopiesMade) {
  const fs::path item = savedItem(16, 16);
  const auto packages =
      oZMaskPackger().packageMaskItemsIntoPathCreateThumbnails({item, item}, outFolder(), false);
  ASSERT_EQ(packages.size(), 2u);
  // 2023-11-14 22:13:20 UTC, as local time.
  const auto moment = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  const std::string stamp = oZMaskiTunesExporter::timeStamp(moment);
  // Only the length is compared, 20 characters, because the hour and even the day depend on the
  // local time zone.
  EXPECT_EQ(stamp.size(), std::string("Nov_14_2023_22_13_20").size());

  auto exporter = std::static_pointer_cast<oZMaskiTunesExporter>(oZMaskExporter::getExporter(0));
  exporter->setDelegate(delegate);
  // With the clock held still, the three exports share one time stamp and their names collide on
  // purpose.
  exporter->setClock([moment] { return moment; });
  EXPECT_TRUE(exporter->exportMasks(packages));
  // A package's number is its place in this call, so this one is 0 again. That name is taken, and
  // the copy becomes 0_2.
  EXPECT_TRUE(exporter->exportMasks({packages[1]}));
  // The first package finds 0 and 0_2 taken and becomes 0_3. The second file does not exist; the
  // call still returns true, and the failure reaches the caller only through the delegate.
  EXPECT_TRUE(exporter->exportMasks({packages[0], folder_.path() / "gone.qmask"}));

  const std::string base = "KPMask_" + stamp + "_";
  EXPECT_EQ(treeOf(documents()), (std::vector<std::string>{base + "0.qmask", base + "0_2.qmask",
                                                           base + "0_3.qmask", base + "1.qmask"}));
  EXPECT_EQ(plat::FileUtils::readFile(documents() / (base + "0_2.qmask")),
            plat::FileUtils::readFile(packages[1]));
  EXPECT_EQ(plat::FileUtils::readFile(documents() / (base + "0.qmask")),
            plat::FileUtils::readFile(packages[0]));
  EXPECT_EQ(delegate->outcomes,
            (std::vector<std::string>{"completed", "completed", "failed: 1 mask(s) could not be exported"}));
}

TEST_F(MaskPackageTest, MailCarriesEachPackageAsAnAttachment) {
  const fs::path item = savedItem(16, 16);
  const auto packages =
      oZMaskPackger().packageMaskItemsIntoPathCreateThumbnails({item, item, item}, outFolder(), false);
  // The unchecked cast relies on index 1 being the mail exporter, as the test of the exporters by
  // index confirms.
  auto exporter = std::static_pointer_cast<oZMaskEmailExporter>(oZMaskExporter::getExporter(1));
  exporter->setDelegate(delegate);
  ASSERT_TRUE(exporter->exportMasks(packages));
  driver->advance(1);
  ASSERT_TRUE(exporter->composer());
  EXPECT_EQ(screen->presentedViewController(), exporter->composer());
  EXPECT_EQ(exporter->composer()->subject(), "Vorandel (X) mask");
  // Sending writes the mail to the fixture's outbox and passes its path to the recorded opener,
  // which is where opened[0] comes from.
  exporter->composer()->send();
  driver->advance(1);

  ASSERT_EQ(opened.size(), 1u);
  const std::string mail = plat::FileUtils::readText(opened[0]).value_or("");
  // Attachments are numbered from 0 and do not keep the package's own file name, so the third is
  // KPMask2.
  EXPECT_NE(mail.find("Content-Type: application/zip; name=\"KPMask2.qmask\""), std::string::npos);
  const Files attachments = attachmentsOf(mail);
  ASSERT_EQ(attachments.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(attachments.at("KPMask" + std::to_string(i) + ".qmask"),
              *plat::FileUtils::readFile(packages[i]));
  }
  EXPECT_EQ(delegate->outcomes, std::vector<std::string>{"completed"});
  EXPECT_FALSE(screen->presentedViewController());
  // The exporter lets go of its composer once the mail is done, and the export below gets a new
  // one.
  EXPECT_FALSE(exporter->composer());

  ASSERT_TRUE(exporter->exportMasks({packages[0]}));
  driver->advance(1);
  exporter->composer()->cancel();
  driver->advance(1);
  // The same delegate serves both exports, so the cancellation is added after the first outcome.
  EXPECT_EQ(delegate->outcomes, (std::vector<std::string>{"completed", "cancelled"}));
}
