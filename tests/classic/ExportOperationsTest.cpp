// The export operations of the editor screens, called as the export
// dialog's outcomes call them, on a two-layer session built through the
// editor state: a gradient at the bottom and, current on top, a placed
// orange layer with a transparent left half and a saved grey filter (shown
// grey, stored orange).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "ClassicFixture.h"
#include "classic/KPCommonViewController.h"
#include "classic/KPRatingCollecting.h"
#include "core/AppDelegate.h"
#include "core/KPPackageInstaller.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionLoadVdl.h"
#include "document/KPIDManager.h"
#include "document/KPSession.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPMetalImageView.h"
#include "maskscreens/oZFileEncryptor.h"
#include "platform/foundation/AtomicFileStream.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "support/GreyFilter.h"
#include "support/Reports.h"
#include "uikit/oZAppCoverView.h"

namespace fs = std::filesystem;
using plat::Value;
using plat::imageio::ImageFormat;
using plat::imageio::ImageSource;

namespace exporttest {

// Keeps every event and a count of the checks instead of prompting, so a test can compare which
// collector a save reached, with which event and how often.
class RecordingCollector : public KPRatingCollecting {
 public:
  void registerEvent(int event) override { events.push_back(event); }
  void checkAndAskIfRequired() override { ++checks; }
  std::vector<int> events;
  int checks = 0;
};

// The colour depends on the position, so a moved or rescaled picture shows up in a comparison.
// Division is on integers: at 120 by 90, red runs from 40 to 40 + 178 = 218 and green from 60 to
// 60 + 118 = 178; blue and alpha are constant.
std::shared_ptr<oZImage> gradientPixels(int width, int height) {
  auto pixels = std::make_shared<oZImage>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels->setPixelAndAlphaXY(
          {uint8_t(40 + 180 * x / width), uint8_t(60 + 120 * y / height), uint8_t(200), uint8_t(255)}, x, y);
  return pixels;
}

// Orange, its left half transparent.
std::shared_ptr<oZImage> halfOrangePixels(int width, int height) {
  // At a width of 60, columns 0 to 29 get alpha 0 and 30 to 59 get 255, which is why the tests
  // sample x = 10 and x = 50. The transparent half still carries the orange in its colour
  // channels.
  auto pixels = std::make_shared<oZImage>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels->setPixelAndAlphaXY({240, 140, 30, uint8_t(x < width / 2 ? 0 : 255)}, x, y);
  return pixels;
}

// Reads the file as raw bytes. One that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Lists one level only, subfolders by name as well. A missing folder gives an empty set because
// the iterator takes an error code instead of throwing. Being a set, the result does not depend on
// the order in which the disk lists entries.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

// Largest difference of any channel between two same-sized images.
int largestDifference(oZImage& a, oZImage& b) {
  // 256 is one more than two 8-bit channels can differ by, so images of different sizes fail any
  // tolerance the tests use. Alpha counts as a channel like the others.
  if (a.width() != b.width() || a.height() != b.height()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int c = 0; c < 4; ++c)
        largest = std::max(largest, std::abs(int(a.getPixelY(x, y)[c]) - int(b.getPixelY(x, y)[c])));
  return largest;
}

}  // namespace exporttest

// Gives each test its own photo library on disk, its own rating collectors and an opener that
// starts no program. These hang on process-wide objects, so what SetUp installs there TearDown
// must take away again, or it would reach into the next test.
class ExportOperationsTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    libraryFolder = folder_.path() / "library";
    fs::create_directories(libraryFolder);
    // The manifest lists no assets and the folder is new, so each file found below it later was
    // put there by the export under test.
    plat::photos::PhotoLibrary::setShared(plat::photos::PhotoLibrary::fromManifest(
        plat::Json::parse(R"({"assets": []})").value(), libraryFolder));
    KPCommonViewController::setRatingCollectors(kovaRatings, otherRatings);
    // Records the target and reports success at once, so the hand-over to another program
    // completes within the test.
    plat::ui::DesktopServices::shared().setOpener([this](const std::string& target, auto done) {
      opened.push_back(target);
      done(true);
    });
  }

  // The opener holds a pointer to this fixture and has to go before the fixture does. The base
  // class is torn down last, in the reverse order of SetUp.
  void TearDown() override {
    KPCommonViewController::setRatingCollectors(nullptr, nullptr);
    plat::ui::DesktopServices::shared().reset();
    plat::photos::PhotoLibrary::setShared(nullptr);
    KPActiveFilter::setMaker(nullptr);
    ClassicScreenTest::TearDown();
  }

  // The screen over the two-layer session, every file written as editing
  // leaves them.
  void presentSession() {
    present(kPhone, plat::InterfaceIdiom::Phone, false);
    // After the editor state, which installs the editor's own saved filter.
    KPActiveFilter::setMaker(
        [](const Value& params) { return std::make_shared<testsupport::GreyFilter>(params); });
    KPSession::getSession().createNewSession();
    const auto appData = oZAppData::getAppData();
    auto& stack = appData->layerStack();
    // The two sizes differ on purpose of the checks: an exported picture 120 wide is the
    // composite, one 60 wide is the top layer alone.
    bottom = KPLayer::initWithPixels(*exporttest::gradientPixels(120, 90));
    top = KPLayer::initWithPixels(*exporttest::halfOrangePixels(60, 40));
    ASSERT_TRUE(bottom && top);
    // Both layers are written while the top one is still orange. Baking the saved filter further
    // down changes what the layer shows, not these files, which is how stored orange and shown
    // grey come apart.
    ASSERT_TRUE(bottom->serialize() && top->serialize());
    bottom->setAttributes(Value::dictionary({{"on", false}}));
    top->setAttributes(Value::dictionary({{"on", true}}));
    ASSERT_TRUE(appData->bakeSavedFilter(*top));
    top->setBlendInfo(classictest::placement(0.5, 0.25, 0.3f));
    stack.addLayer(bottom);
    stack.addLayer(top);
    // Layers count from the bottom, so index 1 makes the orange layer the current one, the layer
    // that the current-layer exports hand out.
    stack.setCurrentLayerIndex(1);
    ASSERT_TRUE(stack.serialize());
    screen->resetZoomForCurrentLayer();
    settle();
  }

  // Null when the topmost controller is anything but a share sheet. Tests use it both ways: to get
  // the sheet, and to show that a failed export presented none.
  std::shared_ptr<plat::ui::ActivityViewController> shownSheet() const {
    return std::dynamic_pointer_cast<plat::ui::ActivityViewController>(
        plat::ui::ViewController::topMostController());
  }

  // Dismisses through the presenting controller, then lets the run loop settle. The clean-up
  // checked afterwards, such as the deleted package and the restored canvas, happens on that
  // closing, so checks must follow this call.
  void closeSheet(const std::shared_ptr<plat::ui::ViewController>& sheet) {
    sheet->presentingViewController()->dismissViewControllerAnimatedCompletion(true);
    settle();
  }

  fs::path dataFolder() const { return oZCommon::getLibraryFolder(false); }
  void exportPSDAndCheck(const char* writtenName);

  // The package's files, unscrambled and unpacked beside it.
  std::set<std::string> unpackedNames(const fs::path& package) {
    // Works on a copy because the unscrambling changes the file in place, and the package itself
    // is still needed in its scrambled form, for instance to install it. The unpacked folder stays
    // on disk for callers that read single files from it; it is emptied first so that no names
    // from an earlier call mix in.
    const fs::path copy = folder_.path() / "copy.zip";
    fs::copy_file(package, copy, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(oZFileEncryptor::decryptFileWithKey(copy, oZFileEncryptor::kProjectPackageKey));
    const fs::path unpacked = folder_.path() / "unpacked";
    fs::remove_all(unpacked);
    EXPECT_TRUE(plat::ZipArchive::extract(copy, unpacked));
    return exporttest::namesIn(unpacked);
  }

  // Collects both places where packing can leave something: files with the project prefix in the
  // data folder, and the work folder among the temporary files. A package that was made
  // successfully counts too, so after a good export the set holds its name and nothing else.
  std::set<std::string> projectLeftovers() const {
    std::set<std::string> left;
    for (const auto& name : exporttest::namesIn(dataFolder()))
      if (name.starts_with(KPCommonViewController::kProjectPrefix)) left.insert(name);
    if (fs::exists(oZCommon::getTmpPathForFile(KPCommonViewController::kProjectWorkFolderName)))
      left.insert(KPCommonViewController::kProjectWorkFolderName);
    return left;
  }

  fs::path libraryFolder;
  // Shared with the layer stack, so the tests look at the same layer objects that an export
  // reloads or leaves alone.
  std::shared_ptr<KPLayer> bottom;
  std::shared_ptr<KPLayer> top;
  // Passed as the first collector, the one the edition with its own identifier must report to; the
  // other edition must leave it empty and use otherRatings.
  std::shared_ptr<exporttest::RecordingCollector> kovaRatings =
      std::make_shared<exporttest::RecordingCollector>();
  std::shared_ptr<exporttest::RecordingCollector> otherRatings =
      std::make_shared<exporttest::RecordingCollector>();
  std::vector<std::string> opened;
};

// Each format is one encoding of the composite at its own quality, with the
// session's metadata only when asked for and never in PNG.
TEST_F(ExportOperationsTest, SavesTheCompositeOnceAtTheFormatsQuality) {
  presentSession();
  // The Make entry serves as a marker: finding it in a saved file proves the session's metadata
  // was written there.
  oZAppData::getAppData()->loadMetadata(
      Value::dictionary({{"{TIFF}", Value::dictionary({{"Make", "Testcam"}})}, {"Orientation", 6}}));
  // With this on, a saved file is expected in a folder named after the album, which the parent
  // folder check below relies on.
  oZSettings::getSettings().setShouldSaveIntoAlbum(true);
  // Taken once before any save and used as the reference for the JPEG and PNG checks of all
  // rounds.
  auto composite = oZAppData::getAppData()->getLayerStack()->getFlattenImage()->getPixelRepresentation();
  struct Case {
    int format;
    bool metadata;
    std::optional<ImageFormat> written;  // none: "Error" and no file
    double quality;
  };
  // Whether HEIC can be written depends on the machine, so the expected outcome of those cases is
  // chosen at run time: a HEIC file, or an error and no file.
  const bool heic = plat::imageio::ImageDestination::canWriteHeic();
  const std::vector<Case> cases = {
      {0, false, ImageFormat::Jpeg, 0.8},
      {1, false, ImageFormat::Jpeg, 0.99},
      {2, false, ImageFormat::Png, 1.0},
      {3, false, heic ? std::optional(ImageFormat::Heic) : std::nullopt, 1},
      {0, true, ImageFormat::Jpeg, 0.8},
      {2, true, ImageFormat::Png, 1.0},
      {3, true, heic ? std::optional(ImageFormat::Heic) : std::nullopt, 1},
      {7, false, ImageFormat::Jpeg, 0.8},  // an unknown code saves as the first
  };
  size_t saved = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format) + (c.metadata ? " with metadata" : ""));
    oZSettings::getSettings().setExportFileFormat(c.format);
    // The expectations below pair mode 2 with metadata kept and mode 0 with metadata dropped.
    oZSettings::getSettings().setExifPreserveMode(c.metadata ? 2 : 0);
    const auto before = classictest::filesBelow(libraryFolder);
    screen->saveBlendedImage();
    // A picture name is passed only as long as coverShotTaken is false, so the loop does not ask
    // for one in each round.
    EXPECT_EQ(coverOutcome(coverShotTaken ? "" : "classic_export_saved"), c.written ? "check mark" : "Error");
    EXPECT_FALSE(screen->imagePixels());
    auto after = classictest::filesBelow(libraryFolder);
    if (!c.written) {
      EXPECT_EQ(after.size(), before.size());
      continue;
    }
    ASSERT_EQ(after.size(), before.size() + 1);
    // The listing has grown by exactly one, so one path is missing from the earlier listing and
    // the result can be dereferenced. Without that check before it, a failed save would
    // dereference the end.
    const fs::path file = *std::find_if(after.begin(), after.end(), [&](const fs::path& p) {
      return std::find(before.begin(), before.end(), p) == before.end();
    });
    EXPECT_EQ(file.parent_path().filename(), oZSettings::kAlbumName);
    const auto bytes = exporttest::readBytes(file);
    EXPECT_EQ(plat::imageio::sniffFormat(bytes), c.written);
    const auto source = ImageSource::createWithData(bytes);
    ASSERT_TRUE(source);
    const Value* tiff = source->properties().find("{TIFF}");
    const bool hasMake = tiff && tiff->find("Make") && tiff->find("Make")->asString() == "Testcam";
    // The PNG case with metadata switched on must still come out without the marker.
    EXPECT_EQ(hasMake, c.metadata && c.written != ImageFormat::Png);
    // Only JPEGs without metadata are compared byte for byte, since an embedded marker would make
    // the bytes differ. A second encoding pass or another quality would change them as well.
    if (c.written == ImageFormat::Jpeg && !c.metadata) {
      // Exactly one encoding at the quality: the same bytes as ours.
      auto once = plat::imageio::ImageDestination::create(plat::imageio::kTypeJpeg, c.quality);
      once->addImage(*composite->getUIImage());
      EXPECT_EQ(bytes, once->finalize().value());
    }
    if (c.written == ImageFormat::Png) {
      // Every pixel of the composite, its alpha included, comes back.
      const auto decoded = source->createImage();
      ASSERT_TRUE(decoded);
      // The PNG reference is the image with its alpha, whereas the JPEG above is encoded from the
      // plain one.
      const auto expected = composite->getAlphaBlendedUIImage();
      ASSERT_EQ(decoded->pixelWidth(), expected->pixelWidth());
      EXPECT_TRUE(std::ranges::equal(decoded->pixels(), expected->pixels()));
    }
    ++saved;
  }
  // The parentheses matter: they build a vector of that many copies of the event, where braces
  // would build one of two elements. Of the eight cases all eight count with HEIC and six without
  // it, as a failed save must not be counted.
  EXPECT_EQ(otherRatings->events, std::vector<int>(saved, KPCommonViewController::kSaveRatingEvent));
  EXPECT_EQ(otherRatings->checks, int(saved));
  EXPECT_TRUE(kovaRatings->events.empty());
}

TEST_F(ExportOperationsTest, SavesTheCurrentLayerWithItsTransparency) {
  presentSession();
  oZSettings::getSettings().setExportMaskFormat(2);
  screen->saveMaskedImage();
  EXPECT_EQ(coverOutcome(), "check mark");
  const auto files = classictest::filesBelow(libraryFolder);
  ASSERT_EQ(files.size(), 1u);
  const auto source = ImageSource::createWithFile(files[0]);
  ASSERT_TRUE(source && source->format() == ImageFormat::Png);
  const auto image = source->createImage().value();
  // A width of 60 shows that the layer was saved and not the 120 wide composite.
  ASSERT_EQ(image.pixelWidth(), 60);
  EXPECT_EQ(image.pixelAt(10, 20).a, 0);
  EXPECT_EQ(image.pixelAt(50, 20).a, 255);
  // The layer as shown: grey, its saved filter baked in.
  EXPECT_EQ(image.pixelAt(50, 20).r, image.pixelAt(50, 20).g);

  // Under the live filter the layer holds its colour; the file gets the
  // filter rendered.
  oZAppData::getAppData()->setEnableActiveFilter(true);
  // Puts the orange back into the layer's image, which held the baked grey. From here a grey file
  // can only come from the filter being rendered during the save.
  top->updateTexture(KPMetalImage::createWithImage(*exporttest::halfOrangePixels(60, 40)));
  screen->saveMaskedImage();
  EXPECT_EQ(coverOutcome(), "check mark");
  auto saved = classictest::filesBelow(libraryFolder);
  ASSERT_EQ(saved.size(), 2u);
  // The new file is the one that is not the first save's, whichever place it takes in the listing.
  const fs::path live = saved[0] == files[0] ? saved[1] : saved[0];
  const auto filtered = ImageSource::createWithFile(live)->createImage().value();
  EXPECT_EQ(filtered.pixelAt(10, 20).a, 0);
  EXPECT_EQ(filtered.pixelAt(50, 20).r, filtered.pixelAt(50, 20).g);
  // 240 is the red of the orange. A save that wrote its rendered grey back into the layer would
  // change it.
  EXPECT_EQ(top->image()->getPixelRepresentation()->getPixelY(50, 20)[0], 240) << "the layer is unchanged";

  oZSettings::getSettings().setExportMaskFormat(3);
  screen->saveMaskedImage();
  const bool heic = plat::imageio::ImageDestination::canWriteHeic();
  EXPECT_EQ(coverOutcome(), heic ? "check mark" : "Error");
  // One more file than the two saved before if HEIC can be written, and still two if it cannot.
  EXPECT_EQ(classictest::filesBelow(libraryFolder).size(), heic ? 3u : 2u);
}

TEST_F(ExportOperationsTest, AFailedLibrarySaveShowsErrorAndCountsNothing) {
  presentSession();
  // Refusing the library makes the save fail at its last step, after the picture exists, so the
  // checks below also cover the clean-up: no pixels held, no event counted, no temporary copy
  // left.
  plat::photos::PhotoLibrary::shared()->setAuthorizationStatus(plat::photos::AuthorizationStatus::Denied);
  screen->saveBlendedImage();
  EXPECT_EQ(coverOutcome(), "Error");
  EXPECT_FALSE(screen->imagePixels());
  EXPECT_TRUE(otherRatings->events.empty());
  for (const auto& name : exporttest::namesIn(oZCommon::getTmpPathForFile("")))
    EXPECT_FALSE(name.starts_with("Save-")) << name;
}

TEST_F(ExportOperationsTest, KovaEditionCountsSavesOnItsOwnCollector) {
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kKovaEditionIdentifier));
  // Must come before presentSession: the shared instance built there has to see the identifier
  // just set, not one that was in force when an earlier instance was made.
  oZAppData::releaseSharedInstance();
  presentSession();
  ASSERT_TRUE(oZAppData::getAppData()->isKovaVersion());
  screen->saveBlendedImage();
  EXPECT_EQ(coverOutcome(), "check mark");
  EXPECT_EQ(kovaRatings->events, std::vector<int>{KPCommonViewController::kSaveRatingEvent});
  EXPECT_TRUE(otherRatings->events.empty());
}

TEST_F(ExportOperationsTest, SharesTheLayerOrTheCompositeThroughTheSheet) {
  presentSession();
  screen->imageView()->setAlpha(0);  // as the export dialog leaves it
  // True shares the current layer, false the whole composite, as the widths 60 and 120 of the two
  // shared items show.
  screen->share(true);
  settle();
  auto sheet = shownSheet();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_EQ(sheet->subject(), "Vorandeld photo");
  ASSERT_EQ(sheet->activityItems().size(), 1u);
  const auto& item = sheet->activityItems()[0];
  ASSERT_TRUE(item.image);
  EXPECT_EQ(item.image->pixelWidth(), 60);
  // The screen holds on to the shared pixels for as long as the sheet is up and lets go of them
  // when it closes.
  EXPECT_TRUE(screen->imagePixels());
  closeSheet(sheet);
  EXPECT_FALSE(screen->imagePixels());
  EXPECT_DOUBLE_EQ(screen->imageView()->alpha(), 1) << "exportPopupClosed fades the canvas back";

  // Sharing again on the same screen also shows that closing the first sheet left nothing behind
  // that blocks the next.
  screen->share(false);
  settle();
  sheet = shownSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->activityItems()[0].image->pixelWidth(), 120) << "the composite at the canvas size";
  closeSheet(sheet);
}

TEST_F(ExportOperationsTest, OpensTheLayerElsewhereThroughTheOpenInMenu) {
  presentSession();
  screen->imageView()->setAlpha(0);
  screen->openWith(true);
  settle();
  const auto controller = screen->documentController();
  ASSERT_TRUE(controller && controller->openInMenu());
  const fs::path file = dataFolder() / KPCommonViewController::kOpenInFileName;
  EXPECT_EQ(controller->URL(), file);
  // Unlike the share sheet, the menu hands over a file, so the pixels need not be kept while it is
  // open.
  EXPECT_FALSE(screen->imagePixels()) << "cleared once the file is written";
  EXPECT_EQ(plat::imageio::sniffFormat(exporttest::readBytes(file)), ImageFormat::Png);
  screenshot("classic_export_open_in");
  // Choosing a program goes through the recording opener, which answers with success. That ends
  // the menu and brings the canvas back, both checked below.
  controller->openWithDefaultApplication();
  settle();
  EXPECT_EQ(opened, std::vector<std::string>{file.string()});
  EXPECT_FALSE(controller->openInMenu());
  EXPECT_DOUBLE_EQ(screen->imageView()->alpha(), 1);
  EXPECT_TRUE(fs::exists(file)) << "the hand-over file stays for the other program";
}

// Under the live filter the layer's image holds its unfiltered colour while
// the screen shows it grey: every route that hands the current layer out
// gives the grey the screen shows, the same pixels through each.
TEST_F(ExportOperationsTest, EveryCurrentLayerExportHoldsTheLiveFilterTheScreenShows) {
  presentSession();
  oZAppData::getAppData()->setEnableActiveFilter(true);
  top->updateTexture(KPMetalImage::createWithImage(*exporttest::halfOrangePixels(60, 40)));
  settle();
  // Gives an empty optional for a file that cannot be opened or decoded, so the loop below reports
  // it under the name of its route instead of crashing here.
  const auto decoded = [](const fs::path& file) {
    const auto source = ImageSource::createWithFile(file);
    return source ? source->createImage() : std::nullopt;
  };

  oZSettings::getSettings().setExportMaskFormat(2);
  screen->saveMaskedImage();
  ASSERT_EQ(coverOutcome(), "check mark");
  const auto saved = classictest::filesBelow(libraryFolder);
  ASSERT_EQ(saved.size(), 1u);
  // The photo library's picture goes in first, because entry 0 is what the others are compared
  // with pixel by pixel.
  std::vector<std::pair<std::string, std::optional<plat::graphics::Image>>> routes;
  routes.emplace_back("photo library", decoded(saved[0]));

  screen->share(true);
  settle();
  const auto sheet = shownSheet();
  ASSERT_TRUE(sheet && sheet->activityItems().size() == 1);
  routes.emplace_back("share sheet", sheet->activityItems()[0].image);
  closeSheet(sheet);

  screen->openWith(true);
  settle();
  routes.emplace_back("open-in file", decoded(dataFolder() / KPCommonViewController::kOpenInFileName));

  // The expected grey comes from the test filter's own formula, rounded. The rendered red may be
  // off by 2, but green and blue must equal red exactly, as any tint would mean that the filter
  // was not applied fully.
  const int grey = int(std::lround(testsupport::GreyFilter::greyOf(240, 140, 30)));
  for (const auto& [route, image] : routes) {
    SCOPED_TRACE(route);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), 60);
    EXPECT_EQ(image->pixelAt(10, 20).a, 0);
    const auto pixel = image->pixelAt(50, 20);
    EXPECT_EQ(pixel.a, 255);
    EXPECT_NEAR(pixel.r, grey, 2);
    EXPECT_EQ(pixel.g, pixel.r);
    EXPECT_EQ(pixel.b, pixel.r);
    EXPECT_TRUE(std::ranges::equal(image->pixels(), routes[0].second->pixels()));
  }
  EXPECT_EQ(top->image()->getPixelRepresentation()->getPixelY(50, 20)[0], 240) << "the layer is unchanged";
}

// The package holds the session as stored, and opening it elsewhere gives
// the same layers and placements.
TEST_F(ExportOperationsTest, APackageOpensAsTheSameSession) {
  presentSession();
  const auto appData = oZAppData::getAppData();
  const auto shownTop = top->image();
  // Read back before packing, because packing reloads the layers and the picture shown now is what
  // the layer must return to.
  const auto shownTopPixels = shownTop->getPixelRepresentation();
  const auto package = screen->createProjectFile();
  ASSERT_TRUE(package);
  const std::string name = package->filename().string();
  // 4 + 36 + 4 = 44 characters: the prefix, the part between and the extension.
  EXPECT_EQ(name.size(), std::string("PRJ_").size() + 36 + 4);
  EXPECT_TRUE(name.starts_with("PRJ_") && name.ends_with(".vdl"));
  EXPECT_EQ(package->parent_path(), dataFolder());
  // A plain ZIP archive begins with the letters PK, so any other first byte shows that the head
  // was changed.
  EXPECT_NE(exporttest::readBytes(*package)[0], 'P') << "the head is scrambled";
  EXPECT_EQ(projectLeftovers(), std::set<std::string>{name});

  const auto id = [](const std::shared_ptr<KPLayer>& layer) { return std::to_string(layer->layerID()); };
  const auto seq = [](const std::shared_ptr<KPLayer>& layer) {
    return std::to_string(layer->editSequence());
  };
  // The sets must match exactly, so a surplus file fails as well as a missing one. Image and mask
  // names carry the layer's id and edit sequence. Only the top layer, whose filter is on, is
  // expected to have an attributes file.
  EXPECT_EQ(unpackedNames(*package),
            (std::set<std::string>{
                "layerStack", "stackInfo", "IDManager", "projectSnapshot.png", "mark", "historyFile",
                "layerAttributes_" + id(top), "layerImage_" + id(bottom) + "_" + seq(bottom),
                "layerMask_" + id(bottom) + "_" + seq(bottom), "layerImage_" + id(top) + "_" + seq(top),
                "layerMask_" + id(top) + "_" + seq(top)}));
  // The filtered layer shows its filter again after packing.
  auto afterTop = top->image()->getPixelRepresentation();
  // The image has been reloaded from its stored file and filtered again, so it is allowed a small
  // loss per channel but not a return to orange.
  EXPECT_LE(exporttest::largestDifference(*afterTop, *shownTopPixels), 8);

  const auto expected = [](const std::shared_ptr<KPLayer>& layer) { return layer->blendInfo(); };
  // Copied by value now, since the project is unloaded before the placements are compared.
  const oZBlendInfo bottomPlace = expected(bottom), topPlace = expected(top);

  // The installer reports through these callbacks; empty ones let it run without a startup screen.
  KPStartupInterface quiet{
      [](const std::string&) {}, [](const std::string&, bool) {}, [] {}, [] {}, [] {}, [] {}, [] {}};
  KPPackageInstaller installer(quiet);
  const fs::path staging = dataFolder() / KPPackageInstaller::kProjectStagingName;
  // The installer gets a copy under the staging name, so the exported package stays where it is.
  fs::copy_file(*package, staging);
  const auto installed = installer.installProject(staging);
  ASSERT_TRUE(installed.installed) << installed.error;

  // Opened as the editor reopens a session.
  appData->unloadCurrentProject();
  // The session folder has to be set before anything is read: the deserialize calls take no path
  // and follow it. Then come the ids, the stack with its list of layers, each layer's own content
  // and last the history.
  oZCommon::setSessionFolder(installed.folder.filename().string());
  ASSERT_TRUE(KPIDManager::getIDManager().deserialize());
  auto& reopened = appData->layerStack();
  ASSERT_TRUE(reopened.deserialize());
  ASSERT_EQ(reopened.numberOfLayers(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(reopened.layerAtIndex(i)->deserialize()) << i;
  // Without a readable history a load action is added by hand. Either way the session must open
  // with that action current and nothing to undo.
  if (!appData->history()->deserialize()) appData->history()->addAction(std::make_shared<KPActionLoadVdl>());
  ASSERT_TRUE(appData->history()->currentAction());
  EXPECT_EQ(appData->history()->currentAction()->actionName(), "Load Session");
  EXPECT_TRUE(appData->history()->undoList().empty());

  // Compares exactly, without tolerance, because the placement is stored as numbers and must not
  // drift on its way through the package.
  const auto placed = [](const oZBlendInfo& a, const oZBlendInfo& b) {
    return a.scale.width == b.scale.width && a.offset.y == b.offset.y && a.angle == b.angle;
  };
  EXPECT_TRUE(placed(reopened.layerAtIndex(0)->blendInfo(), bottomPlace));
  EXPECT_TRUE(placed(reopened.layerAtIndex(1)->blendInfo(), topPlace));
  EXPECT_EQ(reopened.layerAtIndex(1)->attributes(), Value::dictionary({{"on", true}}));
  // Stored colour (orange, unfiltered) with the layer's alpha, within JPEG loss.
  auto storedTop = reopened.layerAtIndex(1)->image()->getPixelRepresentation();
  auto reference = exporttest::halfOrangePixels(60, 40);
  // Alpha is part of the comparison, so this also proves that the left half came back transparent.
  // A grey picture would miss the orange by far more than 16.
  EXPECT_LE(exporttest::largestDifference(*storedTop, *reference), 16);
  auto storedBottom = reopened.layerAtIndex(0)->image()->getPixelRepresentation();
  EXPECT_LE(exporttest::largestDifference(*storedBottom, *exporttest::gradientPixels(120, 90)), 16);
}

TEST_F(ExportOperationsTest, ALiveFilteredCurrentLayerIsPackedAsItIsInMemory) {
  presentSession();
  const auto appData = oZAppData::getAppData();
  // Under the live filter the image holds the unfiltered colour; changed
  // since it was written, the package must take it from memory.
  top->image()->fillWithColorChannelsWaitUntilCompleted({0.1, 0.9, 0.2, 1}, 7, true);
  appData->setEnableActiveFilter(true);
  // The image pointers are kept to tell reloading from leaving alone: a reloaded layer gets a new
  // image object, an untouched one keeps the same.
  const auto liveImage = top->image();
  const auto bottomImage = bottom->image();
  const auto package = screen->createProjectFile();
  ASSERT_TRUE(package);
  EXPECT_EQ(top->image(), liveImage) << "not reloaded";
  EXPECT_NE(bottom->image(), bottomImage) << "reloaded from its file";
  // Called for the unpacked folder it leaves behind; the names are not needed here.
  unpackedNames(*package);
  const auto packedTop =
      ImageSource::createWithFile(folder_.path() / "unpacked" / top->imageFileName(top->editSequence()));
  ASSERT_TRUE(packedTop);
  const auto pixel = packedTop->createImage()->pixelAt(50, 20);
  // The fill of 0.1 red and 0.9 green is about 26 and 230 in bytes. The limits leave room for
  // lossy storage, while the orange written earlier, 240 and 140, would fail both.
  EXPECT_LT(pixel.r, 50);
  EXPECT_GT(pixel.g, 200);
}

// Layers are reloaded and given their alpha on the CPU; what that writes
// must be, byte for byte, what the layer's image on the GPU writes.
TEST_F(ExportOperationsTest, PackedLayerFilesAreTheBytesTheLayersImageWrites) {
  presentSession();
  // Half-transparent throughout, and no saved filter to bake in again.
  top->image()->fillWithColorChannelsWaitUntilCompleted({0, 0, 0, 0.5}, 8, true);
  top->setAttributes(Value::dictionary({{"on", false}}));
  const auto package = screen->createProjectFile();
  ASSERT_TRUE(package);
  unpackedNames(*package);
  const fs::path unpacked = folder_.path() / "unpacked";
  const fs::path rewritten = folder_.path() / "rewritten";
  fs::create_directories(rewritten);
  for (const auto& layer : {bottom, top}) {
    SCOPED_TRACE(layer->layerID());
    // Writes the same layers again after packing, from the images they now hold, to get files to
    // compare with the packed ones.
    ASSERT_TRUE(layer->serializeToFolder(rewritten));
    for (const std::string& name :
         {layer->imageFileName(layer->editSequence()), layer->maskFileName(layer->editSequence())}) {
      EXPECT_EQ(exporttest::readBytes(unpacked / name), exporttest::readBytes(rewritten / name)) << name;
    }
  }
  auto packedTop = top->image()->getPixelRepresentation();
  // Half of 255 is 127.5, stored as 128, so the alpha set in memory has reached the packed layer.
  EXPECT_EQ(packedTop->getAlphaY(45, 20), 128);
  EXPECT_GT(packedTop->getPixelY(45, 20)[0], 200) << "the stored orange, not the grey shown";
}

// Layers are packed several at once, but a layer whose stored colour is gone
// still stops the package as if they were taken in turn: the layers below
// it are reloaded, it and those above it keep what they show.
TEST_F(ExportOperationsTest, ALayerWithoutItsStoredColourStopsThePackage) {
  presentSession();
  // Takes away the bottom layer's stored picture. As nothing lies below it, no layer may be
  // reloaded, and both must keep the very image objects they had.
  fs::remove(*bottom->getImagePathForRead());
  const auto bottomImage = bottom->image();
  const auto topImage = top->image();
  EXPECT_FALSE(screen->createProjectFile());
  EXPECT_EQ(bottom->image(), bottomImage);
  EXPECT_EQ(top->image(), topImage);
  EXPECT_TRUE(projectLeftovers().empty());
}

// Every file step is checked: a failure shares nothing and leaves no
// package, folder or PSD behind.
TEST_F(ExportOperationsTest, FailedFileStepsShowErrorAndShareNothing) {
  presentSession();
  // Takes a pointer to the member to break and returns the standard steps with that one replaced.
  // The replacement accepts any arguments, so it fits steps with different signatures.
  const auto failing = [](auto member) {
    KPExportFileSteps steps = KPExportFileSteps::standard();
    steps.*member = [](auto&&...) { return false; };
    return steps;
  };
  // The PSD writer reports its result through a callback instead of a return value, so it needs a
  // failing version of its own. It must call done, or the export would wait for an answer.
  const auto failingPSDWriter = [] {
    KPExportFileSteps steps = KPExportFileSteps::standard();
    steps.writePSD = [](auto&&, auto&&, auto&&, std::function<void(bool)> done) { done(false); };
    return steps;
  };
  struct Case {
    const char* label;
    KPExportFileSteps steps;
    bool psd;
  };
  // The move step appears twice because both the package and the PSD go through it.
  const std::vector<Case> cases = {
      {"move", failing(&KPExportFileSteps::move), false},
      {"archive", failing(&KPExportFileSteps::archive), false},
      {"scramble", failing(&KPExportFileSteps::scramble), false},
      {"PSD writer", failingPSDWriter(), true},
      {"PSD move", failing(&KPExportFileSteps::move), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    screen->setExportFileSteps(c.steps);
    // Faded out as at the end of the export dialog, so the check below proves that a failed export
    // brings the canvas back too.
    screen->imageView()->setAlpha(0);
    c.psd ? screen->exportPSD() : screen->exportCurrentProject();
    EXPECT_EQ(coverOutcome(), "Error");
    EXPECT_FALSE(shownSheet());
    EXPECT_DOUBLE_EQ(screen->imageView()->alpha(), 1);
    EXPECT_TRUE(projectLeftovers().empty());
    for (const auto& file : exporttest::namesIn(oZCommon::getTmpPathForFile("")))
      EXPECT_FALSE(file.ends_with(".psd")) << file;
  }
  // The layers got their filter back all the same.
  screen->setExportFileSteps(KPExportFileSteps::standard());
  // Equal red and green mean grey; the unfiltered orange would give 240 and 140.
  EXPECT_EQ(top->image()->getPixelRepresentation()->getPixelY(50, 20)[0],
            top->image()->getPixelRepresentation()->getPixelY(50, 20)[1]);
}

TEST_F(ExportOperationsTest, SharesAPackageAndDeletesItWhenTheSheetCloses) {
  presentSession();
  screen->exportCurrentProject();
  settle();
  const auto sheet = shownSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->subject(), "Vorandel X project");
  ASSERT_TRUE(sheet->activityItems()[0].file);
  // The path is copied so that it can still be checked after the sheet and its items are gone.
  const fs::path package = *sheet->activityItems()[0].file;
  EXPECT_TRUE(fs::exists(package));
  EXPECT_EQ(package.extension(), ".vdl");
  screenshot("classic_export_share_package");
  closeSheet(sheet);
  EXPECT_FALSE(fs::exists(package));
  EXPECT_TRUE(projectLeftovers().empty());
}

// The PSD shared is the renamed file; the written one is gone.
void ExportOperationsTest::exportPSDAndCheck(const char* writtenName) {
  // Takes the name of the file first written as a parameter because it differs between the
  // editions, while the name shared and the subject are the same in both.
  presentSession();
  screen->exportPSD();
  settle();
  const auto sheet = shownSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->subject(), "Quenlor PSD") << "the product name is replaced in every edition";
  const fs::path file = sheet->activityItems()[0].file.value();
  const std::string name = file.filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(Vorandel \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.psd)")))
      << name;
  EXPECT_FALSE(fs::exists(oZCommon::getTmpPathForFile(writtenName)));
  const auto bytes = exporttest::readBytes(file);
  // The header of a PSD is 26 bytes long, so the single bytes read below exist. Its numbers are
  // stored high byte first, and bytes 5 and 13 are the low halves of the version and the channel
  // count.
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "8BPS");
  EXPECT_EQ(bytes[5], 1) << "version 1";
  EXPECT_EQ(bytes[13], 4) << "four channels";
  closeSheet(sheet);
  EXPECT_FALSE(fs::exists(file));
}

// A write that reports how far it is shows a bar on the cover until the
// sheet takes over.
TEST_F(ExportOperationsTest, APSDWriteShowsItsProgressOnTheCover) {
  presentSession();
  KPExportFileSteps steps = KPExportFileSteps::standard();
  std::function<void()> writeRest;
  steps.writePSD = [&writeRest, standard = steps.writePSD](
                       const std::shared_ptr<KPLayerStack>& stack, const fs::path& file,
                       std::function<void(double)> progress, std::function<void(bool)> done) {
    // Reports 0.4 and then holds the real write back, which freezes the export at a known point
    // while the cover is examined.
    progress(0.4);
    // Captures by copy because the write starts only after this step has returned, when its
    // parameters no longer exist.
    writeRest = [=] { standard(stack, file, progress, done); };
  };
  screen->setExportFileSteps(steps);
  screen->exportPSD();
  settle(0.3);
  ASSERT_TRUE(writeRest);
  const auto cover = oZAppCoverView::currentCover();
  ASSERT_TRUE(cover);
  EXPECT_FALSE(cover->progressView()->isHidden());
  EXPECT_DOUBLE_EQ(cover->progressView()->progress(), 0.4);
  screenshot("classic_export_psd_progress");
  // Runs the standard writer from its beginning. Its done callback is the one the export handed
  // in, so the export carries on as usual.
  writeRest();
  settle();
  const auto sheet = shownSheet();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  closeSheet(sheet);
  // The replaced step refers to a local variable of this test, so it must not stay with the screen
  // once the test returns.
  screen->setExportFileSteps(KPExportFileSteps::standard());
}

TEST_F(ExportOperationsTest, ExportsALayeredPSD) {
  exportPSDAndCheck("VorandlPSD.psd");
}

TEST_F(ExportOperationsTest, ExportsALayeredPSDInTheKovaEdition) {
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kKovaEditionIdentifier));
  oZAppData::releaseSharedInstance();
  exportPSDAndCheck("QuenlorPSD.psd");
}

// ---- Ctrl+Q during an export

namespace exporttest {

// Each byte is widened before the shift, so a high first byte cannot overflow a signed int. The
// bytes 0, 0, 0, 90 give 90. The caller must make sure that four bytes are there from the given
// position.
uint32_t bigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

// Whether the file holds a whole PSD: its sections' lengths, the merged
// image's row lengths and their bytes add up to the file's size exactly.
bool isWholePSD(const fs::path& file) {
  const auto bytes = readBytes(file);
  // Anything shorter than the header is rejected first, which makes the fixed positions read below
  // valid.
  if (bytes.size() < 26 || std::string(bytes.begin(), bytes.begin() + 4) != "8BPS") return false;
  const size_t height = bigEndian32(bytes, 14);
  const size_t channels = size_t(bytes[12]) << 8 | bytes[13];
  // Three sections follow the header, each led by its length in four bytes. An empty one still
  // moves the position on by 4. A length reaching past the end is caught at the next bounds check.
  size_t at = 26;
  for (int section = 0; section < 3; ++section) {
    if (at + 4 > bytes.size()) return false;
    at += 4 + bigEndian32(bytes, at);
  }
  // The merged image has one packed row per line and channel: 90 lines in four channels make 360
  // rows, whose two-byte lengths take 720 bytes.
  const size_t rows = height * channels;
  // The size is tested first, so the marker and the whole table of row lengths are known to be
  // inside the file before they are read.
  if (at + 2 + 2 * rows > bytes.size() || bytes[at + 1] != 1) return false;  // run-length packed
  size_t packed = 0;
  for (size_t row = 0; row < rows; ++row)
    packed += size_t(bytes[at + 2 + 2 * row]) << 8 | bytes[at + 3 + 2 * row];
  // Asks for equality, so a file with surplus bytes fails as well as one cut short.
  return at + 2 + 2 * rows + packed == bytes.size();
}

// Walks with an error code because the saving may create and remove files meanwhile. An error ends
// the walk and the files found so far are returned.
std::vector<fs::path> filesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) files.push_back(it->path());
  return files;
}

// As the window's Ctrl+Q: the application hears it, and the run loop stops
// after the task in hand.
void quitAsTheWindowDoes() {
  plat::ui::Application::shared().willTerminate();
  plat::RunLoop::main().stop();
}

}  // namespace exporttest

class ExportQuitTest : public ExportOperationsTest {
 protected:
  static constexpr int kPNGExportFormat = 2;
  enum class Export { PSD, PNG };
  // Where the quit falls relative to the write. For the PSD the points are set by wrapping the
  // write step, for the PNG by watching the disk.
  enum class Point { BeforeTheWrite, WhileWriting, AfterTheWrite };
  struct Case {
    const char* name;
    Export format;
    Point point;
  };

  // Starts the export, quits at the point, ends the editor as main does,
  // checks what is on disk and ends the process: status 0 when every file
  // under a final name is whole and the next start's clean-up leaves no
  // temporary file; the status tells which check failed otherwise.
  [[noreturn]] void exportQuitAndEnd(const Case& c) {
    presentSession();
    if (c.format == Export::PSD)
      startPSD(c.point);
    else
      startPNG(c.point);
    // A guard: a point never reached ends the run with a status of its own.
    plat::RunLoop::main().schedule(clock_->now() + 600, [] { std::_Exit(20); });
    // Returns once the quit at the chosen point has stopped the loop. Everything after it is what
    // the program does on its way out.
    plat::RunLoop::main().run();
    const fs::path temporary = oZCommon::getTmpPathForFile("");
    // Counts unfinished files by their temporary names. It is called after the clean-up, where the
    // count must be zero.
    const auto cutShort = [&] {
      return std::ranges::count_if(exporttest::filesUnder(temporary), [](const fs::path& file) {
        return plat::AtomicFileStream::isTemporaryFileName(file.filename().string());
      });
    };
    // What main does once its run loop has returned.
    plat::ui::Application::shared().willTerminate();
    AppDelegate(nullptr).shutDown();
    oZAppData::shutDownSharedInstance();
    // The disk is checked only after the shutdown, so that files written or dropped during it are
    // seen as well.
    for (const fs::path& file : exporttest::filesUnder(temporary)) {
      // A cut write may leave a file under a temporary name at this stage; removing it is the task
      // of the clean-up tested at the end.
      if (plat::AtomicFileStream::isTemporaryFileName(file.filename().string())) continue;
      if (file.extension() == ".psd" && !exporttest::isWholePSD(file))
        failWith(11, "a cut PSD: " + file.string());
      // Matches the copy whether it bears the prefix itself or lies in a folder that does.
      if (file.filename().string().starts_with("Save-") ||
          file.parent_path().filename().string().starts_with("Save-"))
        failWith(12, "a save's temporary copy left: " + file.string());
    }
    for (const fs::path& file : exporttest::filesUnder(libraryFolder)) {
      if (file.extension() != ".png") continue;
      const auto source = ImageSource::createWithFile(file);
      const auto image = source ? source->createImage() : std::nullopt;
      // An absent picture is fine, as the quit may come before the save, but one that is there
      // must decode at the composite's full size.
      if (!image || image->pixelWidth() != 120 || image->pixelHeight() != 90)
        failWith(13, "a saved picture that does not decode whole: " + file.string());
    }
    // A write the quit cut is abandoned, not finished into a file and a
    // share sheet during the shutdown.
    if (c.point == Point::WhileWriting && c.format == Export::PSD) {
      for (const fs::path& file : exporttest::filesUnder(temporary))
        if (file.extension() == ".psd") failWith(14, "the write went on after the quit: " + file.string());
    }
    KPPackageInstaller::removeLeftovers();
    if (cutShort() != 0) failWith(15, "the next start left a cut write");
    // A regular exit runs the static destructors, so a crash in them would spoil the expected
    // status 0.
    std::exit(0);
  }

  // Ends the process at once, without destructors or exit handlers, so that nothing can replace
  // the status. Each check has a number of its own, 11 to 15, apart from the guard's 20.
  [[noreturn]] static void failWith(int status, const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::_Exit(status);
  }

  void startPSD(Point point) {
    KPExportFileSteps steps = KPExportFileSteps::standard();
    steps.writePSD = [point, standard = steps.writePSD](
                         const std::shared_ptr<KPLayerStack>& stack, const fs::path& file,
                         std::function<void(double)> progress, std::function<void(bool)> done) {
      // Returns without calling done, so the export is still waiting for its result when the
      // program ends.
      if (point == Point::BeforeTheWrite) return exporttest::quitAsTheWindowDoes();
      // The write's first step: the file begun, its layers to come.
      standard(stack, file, progress, [point, done](bool written) {
        // The export hears of the result first and the quit follows, which places the quit after
        // the finished write.
        done(written);
        if (point == Point::AfterTheWrite) exporttest::quitAsTheWindowDoes();
      });
      // Reached when the standard writer returns from its first step, with the rest of the write
      // still to run on a loop that now stops.
      if (point == Point::WhileWriting) exporttest::quitAsTheWindowDoes();
    };
    screen->setExportFileSteps(steps);
    screen->exportPSD();
  }

  void startPNG(Point point) {
    oZSettings::getSettings().setExportFileFormat(kPNGExportFormat);
    screen->saveBlendedImage();
    const auto reached = [this, point] {
      // True at the first look, so the quit comes on the first turn of the loop after the save was
      // requested.
      if (point == Point::BeforeTheWrite) return true;
      const auto files = exporttest::filesUnder(oZCommon::getTmpPathForFile(""));
      // A file inside a folder with the save's prefix shows that the temporary copy has been
      // begun; a file in the library, looked for below, shows that it has arrived.
      if (point == Point::WhileWriting)
        return std::ranges::any_of(files, [](const fs::path& f) {
          return f.parent_path().filename().string().starts_with("Save-");
        });
      return !exporttest::filesUnder(libraryFolder).empty();
    };
    quitWhen(reached);
  }

  // Looks at every turn of the loop; the saving runs on the workers
  // meanwhile.
  static void quitWhen(std::function<bool()> reached) {
    // Queues one look and, if the point is not reached, queues the next from within it. The loop
    // gets a turn in between, which a waiting loop here would deny to the export's own tasks.
    plat::RunLoop::main().perform([reached = std::move(reached)] {
      if (reached()) return exporttest::quitAsTheWindowDoes();
      // A short pause keeps the polling from using a whole processor, yet is brief enough to have
      // a chance of seeing the temporary copy before it is gone.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      quitWhen(reached);
    });
  }
};

TEST_F(ExportQuitTest, AQuitDuringAnExportLeavesNothingCutUnderAFinalNameAndEndsWithStatus0) {
  // The threadsafe style starts the test program afresh for each child instead of continuing from
  // a fork, which matters because worker threads may be running in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
      {"PSD, before the write", Export::PSD, Point::BeforeTheWrite},
      {"PSD, while writing", Export::PSD, Point::WhileWriting},
      {"PSD, after the write", Export::PSD, Point::AfterTheWrite},
      {"PNG, before the save", Export::PNG, Point::BeforeTheWrite},
      {"PNG, while saving", Export::PNG, Point::WhileWriting},
      {"PNG, in the library", Export::PNG, Point::AfterTheWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs each case in a child process, since it ends by exiting. The session is therefore built
    // inside the child, and the parent sees only the exit status and the error output.
    EXPECT_EXIT(exportQuitAndEnd(c), ::testing::ExitedWithCode(0), "");
  }
}
