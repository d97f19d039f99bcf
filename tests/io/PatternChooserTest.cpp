// The pattern and gradient chooser driven from a test host (no screen of
// the program presents it), with its texture picker.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/oZSettings.h"
#include "io/picker/KPPatternBrowserContainer.h"
#include "io/picker/KPPatternGridCell.h"
#include "io/picker/KPPatternPicker.h"
#include "io/picker/KPPatternSettings.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "uikit/KPGradientPicker.h"
#include "uikit/UIKitScreenTest.h"
#include "uikit/oZSegmentedControl.h"

using plat::ui::IndexPath;

namespace {

// Keeps every picture and counts cancels, so a choice reported twice would show up in the size
// checks.
class RecordingChooserHost : public KPPatternBrowserDelegate {
 public:
  void patternImageSelected(const plat::graphics::Image& image) override { images.push_back(image); }
  void patternPatternSelectorCancelled() override { ++cancels; }
  std::vector<plat::graphics::Image> images;
  int cancels = 0;
};

class PatternChooserTest : public UIKitScreenTest {
 protected:
  std::shared_ptr<KPPatternBrowserContainer> openChooser() {
    auto chooser = plat::ui::ViewController::make<KPPatternBrowserContainer>();
    // The delegate is in place before the chooser is presented, so no report can come too early to
    // be recorded.
    chooser->setDelegate(host);
    screen->presentViewControllerAnimatedCompletion(chooser, false);
    driver->advance(0.6);
    return chooser;
  }
  std::shared_ptr<KPPatternPicker> openTexturePicker() {
    auto picker = plat::ui::ViewController::make<KPPatternPicker>();
    screen->presentViewControllerAnimatedCompletion(picker, false);
    driver->advance(0.6);
    return picker;
  }
  // Lets the background decoding of the grid hand its pictures over.
  void settleGrid() {
    // The frames let the interface take finished pictures, while the sleep gives the decoding
    // threads real time. All rounds together sleep for at least 200 ms.
    for (int i = 0; i < 50; ++i) {
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  // The framework builds a new fixture for every test, so each starts with an empty recorder.
  std::shared_ptr<RecordingChooserHost> host = std::make_shared<RecordingChooserHost>();
};

TEST_F(PatternChooserTest, TexturesComeInTheAspectsSizeAtTheLargestSide) {
  const auto picker = openTexturePicker();
  EXPECT_EQ(picker->currentAspectIndex(), 0);
  EXPECT_EQ(picker->currentPatternIndex(), 0);
  struct Case {
    int aspect;
    bool highResolution;
    plat::Size size;
  };
  // The longer side is 4096, or 6000 in high resolution, and the other follows the ratio: 6000 * 9
  // / 16 = 3375. Fractions are dropped here, as 4096 * 2 / 3 = 2730.67 gives 2730.
  for (const Case& c : {Case{3, false, {4096, 2730}},
                        {8, true, {3375, 6000}},
                        {4, false, {4096, 2304}},
                        {12, false, {4096, 4096}}}) {
    // Switched before the aspect is selected, so the size is worked out under this case's setting
    // whether it is read on selection or on asking.
    oZSettings::getSettings().setUseHighResolutionImport(c.highResolution);
    picker->selectAspect(c.aspect);
    EXPECT_EQ(picker->getDimensions(), c.size) << c.aspect;
  }
  // The settings object is shared by the whole process, so the flag is put back before going on.
  oZSettings::getSettings().setUseHighResolutionImport(false);
  picker->selectAspect(3);
  driver->tapView(*picker->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(4, 0)));
  EXPECT_EQ(picker->currentPatternIndex(), 4);
  const auto image = picker->getImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 4096);
  EXPECT_EQ(image->pixelHeight(), 2730);
  const auto texture = KPPatternPicker::textureImage(4, false);
  ASSERT_TRUE(texture);
  EXPECT_EQ(image->pixelAt(2048, 1365).a, 255);
  // Scaled to fill: the square texture covers the whole width, cropped top and bottom.
  const double scale = 4096.0 / texture->pixelWidth();
  // Half of the cropped height, (4096 - 2730) / 2 = 683, is added back before scaling down: 1365 +
  // 683 = 2048, so the middle of the picture is compared with the middle of the texture.
  const auto expected = texture->pixelAt(int(2048 / scale), int((1365 + (4096 - 2730) / 2) / scale));
  const auto got = image->pixelAt(2048, 1365);
  // The wide tolerance allows for scaling, which blends neighbouring pixels, while one texture
  // pixel is read unblended.
  EXPECT_NEAR(got.r, expected.r, 40);
  EXPECT_NEAR(got.g, expected.g, 40);
  EXPECT_NEAR(got.b, expected.b, 40);
  settleGrid();
  screenshot("texture_picker");

  // Nothing in the test saves explicitly: selecting an aspect and tapping a cell must have stored
  // both values by themselves.
  const auto stored =
      plat::PropertyList::read(oZCommon::getLibraryPathForFileForSession("patternInfo", false));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["aspectType"].asInt(), 3);
  EXPECT_EQ((*stored)["patternIndex"].asInt(), 4);
}

TEST_F(PatternChooserTest, AStoredTextureOutOfRangeFallsBackToTheFirst) {
  // Written before the picker exists, so the bad values are what it finds on opening.
  ASSERT_TRUE(plat::PropertyList::write(plat::Value::dictionary({{"aspectType", 40}, {"patternIndex", 9}}),
                                        oZCommon::getLibraryPathForFileForSession("patternInfo", false)));
  const auto picker = openTexturePicker();
  EXPECT_EQ(picker->currentAspectIndex(), 0);
  EXPECT_EQ(picker->currentPatternIndex(), 0);
  // The fallback has to be usable as well, not just a valid index.
  EXPECT_TRUE(picker->getImage());
}

// Each cell takes only the picture of the row it still shows.
TEST_F(PatternChooserTest, GridCellsShowTheirOwnRowsTexture) {
  const auto picker = openTexturePicker();
  // Gives null for a row without a cell on screen, so callers have to check before using it.
  const auto cellAt = [&](int row) {
    return std::dynamic_pointer_cast<KPPatternGridCell>(
        picker->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
  };
  // The pictures are decoded on other threads: wait until every shown cell has one.
  for (int round = 0; round < 500; ++round) {
    bool all = true;
    for (int row = 0; row < KPPatternPicker::kTextureCount; ++row) {
      // Rows without a cell do not count as waiting, or the loop could never finish early.
      if (auto cell = cellAt(row); cell && cell->imageView()->image().isEmpty()) all = false;
    }
    if (all) break;
    settleGrid();
  }
  for (int row = 0; row < KPPatternPicker::kTextureCount; ++row) {
    const auto cell = cellAt(row);
    if (!cell) continue;
    const auto texture = KPPatternPicker::textureImage(row, false);
    ASSERT_TRUE(texture);
    const auto& shown = cell->imageView()->image();
    ASSERT_FALSE(shown.isEmpty()) << row;
    // Compared exactly and at the same coordinates, so a picture from another row fails wherever
    // the two textures differ at this point.
    EXPECT_EQ(shown.pixelAt(100, 100), texture->pixelAt(100, 100)) << row;
  }
}

TEST_F(PatternChooserTest, OpensAtFourToThreeLockedAndTypedWidthsKeepTheRatio) {
  const auto chooser = openChooser();
  EXPECT_EQ(chooser->currentAspectSelection(), 2);
  EXPECT_TRUE(chooser->aspectLocked());
  EXPECT_EQ(chooser->collectionView()->indexPathsForSelectedItems(),
            (std::vector<IndexPath>{IndexPath::forItemInSection(2, 0)}));
  // The ratio applied to the largest side: 4096 * 3 / 4 = 3072.
  EXPECT_EQ(chooser->editedSize(), (plat::Size{4096, 3072}));
  screenshot("chooser_color");

  driver->tapView(*chooser->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(4, 0)));
  EXPECT_EQ(chooser->editedSize(), (plat::Size{4096, 2304}));
  driver->tapView(*chooser->widthButton());
  ASSERT_TRUE(driver->typeText("1000"));
  driver->advance(0.1);
  // The height is rounded here: 1000 * 9 / 16 = 562.5 becomes 563. The button title and the
  // gradient picker below must follow the same number.
  EXPECT_EQ(chooser->editedSize(), (plat::Size{1000, 563}));
  EXPECT_EQ(chooser->heightButton()->titleForState(plat::ui::ControlStateNormal), "H 563");
  EXPECT_EQ(chooser->gradientPicker()->getDimensions(), (plat::Size{1000, 563}));

  driver->tapView(*chooser->chooseButton());
  ASSERT_EQ(host->images.size(), 1u);
  // The gradient is made at the typed size, not at the largest one.
  EXPECT_EQ(host->images[0].pixelWidth(), 1000);
  EXPECT_EQ(host->images[0].pixelHeight(), 563);

  // Past the largest side the width stops there and the height follows.
  driver->tapView(*chooser->widthButton());
  // Choosing did not end the chooser, so the same instance goes on taking input. 9000 is held at
  // 4096, and the height is worked out from the held width, giving 2304.
  ASSERT_TRUE(driver->typeText("9000"));
  EXPECT_EQ(chooser->editedSize(), (plat::Size{4096, 2304}));
  EXPECT_EQ(chooser->textFieldWidth()->text(), "");
}

TEST_F(PatternChooserTest, ThePatternSegmentHandsTheTextureInTheChosenAspect) {
  const auto chooser = openChooser();
  driver->tapView(*chooser->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(4, 0)));
  chooser->pickerTypeSegment()->setSelectedSegmentIndex(1);
  // Setting the index is followed by calling the handler directly, so the switch does not depend
  // on the setter reporting the change.
  chooser->segmentControlSegmentSelected(*chooser->pickerTypeSegment(), 1);
  driver->advance(0.3);
  // Only one of the two pickers is in the view tree at a time, so the switch must remove the
  // gradient as well as add the pattern.
  EXPECT_FALSE(chooser->gradientPicker()->view()->superview());
  EXPECT_TRUE(chooser->patternPicker()->view()->superview());
  driver->tapView(*chooser->widthButton());
  ASSERT_TRUE(driver->typeText("1000"));
  settleGrid();
  screenshot("chooser_pattern");
  driver->tapView(*chooser->chooseButton());
  ASSERT_EQ(host->images.size(), 1u);
  // The typed width of 1000 does not shrink a texture: it comes at the largest size in the chosen
  // 16:9 aspect. The typed width is still stored, as the last check shows.
  EXPECT_EQ(host->images[0].pixelWidth(), 4096);
  EXPECT_EQ(host->images[0].pixelHeight(), 2304);

  // Cancelling after a choice still reports to the host, and the aspect and width must be in the
  // stored file afterwards.
  chooser->setShowCancelButton(true);
  chooser->cancel();
  EXPECT_EQ(host->cancels, 1);
  const auto stored =
      plat::PropertyList::read(oZCommon::getLibraryPathForFileForSession("patternColorInfo", false));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["imageAspect"].asInt(), 4);
  EXPECT_EQ((*stored)["editedSizeX"].asInt(), 1000);
}

TEST_F(PatternChooserTest, TheSettingsStripRemembersItsTab) {
  auto settings = plat::ui::ViewController::make<KPPatternSettings>();
  // Only the strip's view goes onto the test screen, so it needs its frame by hand, and the local
  // keeps hold of the controller.
  settings->view()->setFrame({0, 100, 375, 44});
  screen->view()->addSubview(settings->view());
  driver->advance(0.2);
  EXPECT_EQ(settings->currentCategory(), 0);
  driver->tapView(*settings->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(1, 0)));
  EXPECT_EQ(settings->currentCategory(), 1);
}

}  // namespace
