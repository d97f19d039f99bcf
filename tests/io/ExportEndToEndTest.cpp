// From the picker to the photo library: a library photo (turned by its
// orientation, with a GPS position) and a generated radial gradient on the
// stack, exported as JPEG-HQ through the export dialog by a host that passes
// the outcome to the editor's save, and read back from the library.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "PickerFixture.h"
#include "classic/KPCommonViewController.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "io/export/KPExportViewController.h"
#include "io/export/oZMetadata.h"
#include "io/picker/KPPatternBrowser.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "support/TurnedPhoto.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSegmentedControl.h"

namespace fs = std::filesystem;
using Picker = KPPhotoBrowserViewController;
using plat::Value;
using plat::ui::IndexPath;

namespace {

// The editor's part: each dialog outcome goes to the shared export operations.
class ExportingEditor : public KPCommonViewController, public KPExportViewControllerDelegate {
 public:
  // Only this route starts a save: the current layer alone goes through saveMaskedImage, the whole
  // stack through saveBlendedImage, both inherited from KPCommonViewController. The outcome is
  // recorded before the save starts, so a filled list does not yet mean that a file exists.
  void exportDialogCameraRoll(bool currentLayer) override {
    outcomes.push_back("cameraRoll");
    currentLayer ? saveMaskedImage() : saveBlendedImage();
  }
  // The remaining outcomes are recorded and nothing more, so a dialog that took the wrong route
  // shows up as a wrong name in the list.
  void exportDialogShare(bool) override { outcomes.push_back("share"); }
  void exportDialogOpenWith(bool) override { outcomes.push_back("openWith"); }
  void exportDialogExportPSD() override { outcomes.push_back("psd"); }
  void exportDialogExportProject() override { outcomes.push_back("project"); }
  void exportDialogMaskLibrary() override { outcomes.push_back("maskLibrary"); }
  void exportDialogClosed() override { outcomes.push_back("closed"); }
  // In order of arrival. The test compares the whole list, so an extra callback after "cameraRoll"
  // fails it too.
  std::vector<std::string> outcomes;

 protected:
  // Instances come from ViewController::make, as in SetUp, not from a plain constructor call.
  ExportingEditor() = default;
};

// The two ends of the picked gradient: kColor1 is expected at the centre of the canvas and kColor2
// at its corners.
constexpr oZRGBAColor kColor1{{102, 221, 255, 255}};
constexpr oZRGBAColor kColor2{{171, 110, 254, 255}};
// The photo's upper and lower halves once it stands upright.
constexpr const uint8_t* kRed = testsupport::kTurnedPhotoRed;
constexpr const uint8_t* kBlue = testsupport::kTurnedPhotoBlue;

class ExportEndToEndTest : public PickerFixture {
 protected:
  // The base fixture goes first, since it supplies the folder and the library. The photo is
  // written under the very name that the library description refers to.
  void SetUp() override {
    PickerFixture::SetUp();
    KPDataUIInterface::create();
    ASSERT_TRUE(testsupport::writeTurnedPhoto(folder.path() / "turned.jpg"));
    useLibrary(R"({"assets": [{"id": "turned", "file": "turned.jpg", "created": 1}]})");
    editor = plat::ui::ViewController::make<ExportingEditor>();
  }
  void TearDown() override {
    // Previews still in work must finish before the GPU goes.
    oZAppData::getAppData()->backgroundQueue().sync([] {});
    // The editor is released while the things the base fixture set up are still there.
    editor.reset();
    PickerFixture::TearDown();
  }

  // The gradient as the Colors source delivers it through the picker.
  plat::graphics::Image pickGradient() {
    // Gives an empty image when a step on the way fails; the caller's size checks turn that into a
    // test failure.
    launch(Picker::kTypeColors, Picker::kTypeColors);
    auto source = std::dynamic_pointer_cast<KPPatternBrowser>(Picker::cachedSource(Picker::kTypeColors));
    if (!source) return {};
    // Two taps in this order: gradient 3 in the gradient grid, then item 5 in the preview grid.
    // The first entry spells out std::pair so that the list's type can be deduced.
    for (auto [grid, item] :
         {std::pair{source->gradientCollectionView(), 3}, {source->previewCollectionView(), 5}}) {
      const auto path = IndexPath::forItemInSection(item, 0);
      // The item is brought into view without animation, and time is advanced, before its cell is
      // asked for; the tap needs a real cell view.
      grid->scrollToItemAtIndexPathAtScrollPositionAnimated(path, plat::ui::ScrollPositionCenteredVertically,
                                                            false);
      driver->advance(0.1);
      const auto cell = grid->cellForItemAtIndexPath(path);
      if (!cell) return {};
      driver->tapView(*cell);
      driver->advance(0.1);
    }
    // The first right bar button confirms the choice, and the image then arrives in the delegate's
    // results.
    if (picker->navigationItem()->rightBarButtonItems().empty()) return {};
    const auto& bar = picker->navigationController()->navigationBar();
    driver->tapView(*bar->viewForItem(picker->navigationItem()->rightBarButtonItems().front().get()));
    driver->advance(1);
    return delegate->results.empty() ? plat::graphics::Image() : delegate->results.back().image;
  }

  // The photo as the editor loads a library asset, with its metadata kept for the export.
  std::optional<plat::graphics::Image> loadPhoto() {
    std::optional<plat::graphics::Image> loaded;
    // Kept apart from the image, so that a load which delivers nothing still ends the wait instead
    // of running into the timeout.
    bool done = false;
    oZUtility::loadImageFromAssetAsyncCropRectCompletion(asset(), {0, 0, 1, 1},
                                                         [&](std::optional<plat::graphics::Image> image) {
                                                           loaded = std::move(image);
                                                           done = true;
                                                         });
    EXPECT_TRUE(waitUntil([&] { return done; }));
    // The properties come from the file, not from the decoded image. Putting them in the app data
    // is what carries the GPS position to the export.
    const auto source = plat::imageio::ImageSource::createWithFile(folder.path() / "turned.jpg");
    if (source) oZAppData::getAppData()->loadMetadata(source->properties());
    return loaded;
  }
  std::shared_ptr<const plat::photos::Asset> asset() {
    return library->fetchAssetsWithLocalIdentifiers({"turned"}).firstObject();
  }
  std::vector<fs::path> savedJpegs() {
    std::vector<fs::path> files;
    // The source photo lies in the same tree and is left out by name. Extensions compare by letter
    // case, hence both spellings.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
      if (entry.is_regular_file() && entry.path().filename() != "turned.jpg" &&
          (entry.path().extension() == ".jpg" || entry.path().extension() == ".JPG"))
        files.push_back(entry.path());
    return files;
  }

  std::shared_ptr<ExportingEditor> editor;
};

TEST_F(ExportEndToEndTest, AnExportedCompositeKeepsItsPixelsUprightWithTheStampAndPosition) {
  const auto gradient = pickGradient();
  // Also catches the empty image of a failed pick. The size is 16:9 (4096 * 9 = 2304 * 16 =
  // 36864), which the shape check on the written file relies on.
  ASSERT_EQ(gradient.pixelWidth(), 4096);
  ASSERT_EQ(gradient.pixelHeight(), 2304);
  const auto photo = loadPhoto();
  ASSERT_TRUE(photo);
  ASSERT_LT(photo->pixelWidth(), photo->pixelHeight()) << "upright: 40 by 60 as stored turned";

  auto& stack = oZAppData::getAppData()->layerStack();
  // Added first, so it lies at the bottom and gives the canvas its shape.
  auto background = KPLayer::initWithPixels(*oZImage::createWithImage(gradient));
  background->setBlendInfo(oZBlendInfoMakeDefault());
  stack.addLayer(background);
  auto photoLayer = KPLayer::initWithPixels(*oZImage::createWithImage(*photo));
  oZBlendInfo place = oZBlendInfoMakeDefault();
  // In fractions of the canvas, with the offset as the top left corner: the photo covers x from
  // 0.4 to 0.6 and y from 0.3 to 0.7. The comparison below repeats these bounds, so change them
  // together.
  place.scale = {0.2, 0.4};
  place.alpha = 1;
  place.offset = {0.4, 0.3};
  photoLayer->setBlendInfo(place);
  stack.addLayer(photoLayer);
  // With the photo current, a save of the current layer alone would lack the gradient and fail the
  // pixel comparison.
  stack.setCurrentLayerIndex(1);

  auto& settings = oZSettings::getSettings();
  settings.setExifPreserveMode(2);
  // Starts at format 0, so that choosing segment 1 in the dialog is a real change.
  settings.setExportFileFormat(0);
  auto dialog = plat::ui::ViewController::make<KPExportViewController>();
  dialog->setDelegate(editor);
  dialog->setInvokingRect({320, 20, 40, 30});
  dialog->showDialog();
  driver->advance(0.5);
  dialog->formatSegmentedControl()->setSelectedSegmentIndex(1);
  // The index is set in code rather than by a tap, so the handler is called by hand to pass the
  // choice on.
  dialog->segmentControlSegmentSelected(*dialog->formatSegmentedControl(), 1);
  driver->tapView(*dialog->cameraRollButton());
  // Both conditions are needed: the outcome is recorded before the save begins, and the cover goes
  // away when the work is over.
  ASSERT_TRUE(waitUntil([&] { return !editor->outcomes.empty() && !oZAppCoverView::currentCover(); }));
  EXPECT_EQ(editor->outcomes, (std::vector<std::string>{"cameraRoll"}));

  const auto files = savedJpegs();
  ASSERT_EQ(files.size(), 1u);
  const auto source = plat::imageio::ImageSource::createWithFile(files[0]);
  ASSERT_TRUE(source);
  // The pixels are already upright, so the photo's own orientation must not come along, or viewers
  // would turn the picture again.
  EXPECT_EQ(source->orientation(), 1);
  const Value& properties = source->properties();
  EXPECT_EQ(properties["{TIFF}"]["Software"].asString(),
            oZMetadata::softwareForEdition(oZAppData::getAppData()->isClassicVersion(),
                                           oZAppData::getAppData()->isKovaVersion(),
                                           oZCommon::getAppVersionBuildString()));
  EXPECT_NEAR(properties["{GPS}"]["Latitude"].asDouble(), 45.75, 1e-6);
  EXPECT_EQ(properties["{GPS}"]["LongitudeRef"], Value("E"));
  const auto written = source->createImage();
  ASSERT_TRUE(written);
  // The save keeps the canvas's shape at the size the editor saves at.
  ASSERT_EQ(written->pixelWidth() * 9, written->pixelHeight() * 16);

  // The composite on the CPU: the photo's rectangle (away from its edges)
  // over the radial gradient.
  const double w = written->pixelWidth(), h = written->pixelHeight(), radius = std::sqrt(w * w + h * h) / 2;
  int worst = 0;
  // The steps are odd, so the samples fall on changing positions within JPEG's 8-pixel blocks.
  for (int y = 4; y < h; y += 23) {
    for (int x = 4; x < w; x += 31) {
      const double fx = x / w, fy = y / h;
      // The bounds are 0.01 inside the photo's rectangle, and the ring from there to 0.01 outside
      // is skipped, because scaling and JPEG blend the colours at the edge.
      const bool inPhoto = fx > 0.41 && fx < 0.59 && fy > 0.31 && fy < 0.69;
      const bool nearPhotoEdge = fx > 0.39 && fx < 0.61 && fy > 0.29 && fy < 0.71 && !inPhoto;
      // The band around the middle is skipped too, as red meets blue there.
      if (nearPhotoEdge || (inPhoto && std::abs(fy - 0.5) < 0.02)) continue;
      int expected[3];
      if (inPhoto) {
        const uint8_t* c = fy < 0.5 ? kRed : kBlue;
        for (int i = 0; i < 3; ++i) expected[i] = c[i];
      } else {
        // Measured from the pixel's centre, hence the 0.5. Halfway out, at t = 0.5, red is 102 +
        // (171 - 102) * 0.5 = 136.5, rounded to 137.
        const double t = std::min(1.0, std::hypot(x + 0.5 - w / 2, y + 0.5 - h / 2) / radius);
        for (int i = 0; i < 3; ++i)
          expected[i] = int(std::lround(kColor1.color[i] + (kColor2.color[i] - kColor1.color[i]) * t));
      }
      const auto got = channelsOf(written->pixelAt(x, y));
      // One maximum over all samples and channels, so a bad export gives a single failure rather
      // than thousands.
      for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(int(got[i]) - expected[i]));
    }
  }
  EXPECT_LE(worst, 12) << "JPEG at 0.99 and the photo's own JPEG round";
}

}  // namespace
