// The image, text and shape panels, which make the texture tool's picture:
// the photo library's permission states (limited access counts as
// granted), pictures capped at the largest GPU side, the "Loading..." cover
// coming down also when no picture arrives, the text picture's size, trim
// and white bottom rows, the shape picture's colours and the unchanged
// re-pick, and the texture tool taking each picture.

#include <gtest/gtest.h>

#include <thread>

#include "MaskSettingsFixture.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "masks/KPMaskTexture.h"
#include "maskscreens/oZImageMaskSettings.h"
#include "maskscreens/oZObjectMaskSettings.h"
#include "maskscreens/oZTextMaskSettings.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TextField.h"
#include "support/FramesUntil.h"
#include "text/oZFontPickerViewController.h"
#include "uikit/oZInfoView.h"

using plat::photos::AuthorizationStatus;
using plat::ui::IndexPath;

namespace {

// The fixture opens every test on the phone container and adds helpers for the photo library, for
// answers that arrive late, and for the single slot in oZAppData through which a panel hands its
// picture to the texture tool.
class MaskPicturePanelsTest : public MaskSettingsTest {
 protected:
  void SetUp() override {
    MaskSettingsTest::SetUp();
    presentPhone();
  }
  void TearDown() override {
    // The shared library and the browser's state belong to the process, not to the fixture, so
    // they are reset here. Otherwise the next test would start with this test's permission status.
    plat::photos::PhotoLibrary::setShared(nullptr);
    KPPhotoBrowserViewController::resetProcessState();
    MaskSettingsTest::TearDown();
  }
  // The first argument is the status the library starts with, the second its answer once
  // permission is asked for. The library holds no photos, so a test that needs a picture passes
  // one to the panel directly.
  void useLibrary(AuthorizationStatus status, AuthorizationStatus onRequest) {
    plat::photos::PhotoLibrary::setShared(std::make_shared<plat::photos::PhotoLibrary>(
        folder_.path() / "library", plat::photos::LibraryModel{}, status, onRequest));
  }
  // Lets the main loop run until `done` holds (answers from other queues).
  template <typename Done>
  bool waitFor(Done done) {
    // Each round moves the driver's clock by 0.05 seconds and then looks at the condition again.
    // The returned bool has to be asserted, since a wait that ran out looks like any other return.
    return testsupport::framesUntil(done, [&] { driver->advance(0.05); });
  }
  // The texture tool's next tick takes the handed picture: its size.
  plat::Size textureToolTakes() {
    // A new tool is built on each call, so a size can only come from the picture waiting in the
    // slot now. Taking it empties the slot, hence a second call needs a newly handed picture. An
    // empty size means that nothing was taken.
    auto tool = std::make_shared<KPMaskTexture>();
    tool->setMCanvasSize({375, 667});
    tool->runMetalTask();
    EXPECT_FALSE(oZAppData::getAppData()->maskImageMask()) << "the tool empties the slot";
    return tool->sourceImage() ? tool->sourceImage()->size() : plat::Size{};
  }
  // Gives null both when nothing is presented and when the presented screen is not an alert, so
  // callers assert the result before using it.
  static std::shared_ptr<plat::ui::AlertController> shownAlert(const ViewController& screen) {
    return std::dynamic_pointer_cast<plat::ui::AlertController>(screen.presentedViewController());
  }
};

}  // namespace

TEST_F(MaskPicturePanelsTest, TheImageButtonOpensThePickerOnlyWithLibraryAccess) {
  struct Case {
    AuthorizationStatus status;
    AuthorizationStatus onRequest;
    bool picker;
  };
  // Only the NotDetermined rows can change their status through the request. The settled rows
  // repeat it as the answer, so the outcome is the same whether or not the panel asks.
  const Case cases[] = {
      {AuthorizationStatus::Authorized, AuthorizationStatus::Authorized, true},
      {AuthorizationStatus::Limited, AuthorizationStatus::Limited, true},
      {AuthorizationStatus::NotDetermined, AuthorizationStatus::Authorized, true},
      {AuthorizationStatus::NotDetermined, AuthorizationStatus::Limited, true},
      {AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied, false},
      {AuthorizationStatus::Denied, AuthorizationStatus::Denied, false},
      {AuthorizationStatus::Restricted, AuthorizationStatus::Restricted, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(int(c.status)) + " then " + std::to_string(int(c.onRequest));
    useLibrary(c.status, c.onRequest);
    openSheet(12);
    const auto panel = panelAs<oZImageMaskSettings>();
    driver->tapView(*panel->mLoadButton());
    // The permission answer may come from another queue, so the test polls the panel's flag first.
    // The settle after it then gives the picker or the alert time to appear.
    ASSERT_TRUE(waitFor([&] { return !panel->isWaitingForPermission(); })) << what;
    settle(0.6);
    if (c.picker) {
      ASSERT_TRUE(panel->mPhotoBrowserController()) << what;
      EXPECT_EQ(panel->mPhotoBrowserController()->inputTypes(), 19u) << what;
      EXPECT_TRUE(screen->presentedViewController()) << what;
      // Just one of the four granting rows starts as Authorized, so this picture is taken once.
      // The shot of the refusal below is limited in the same way.
      if (c.status == AuthorizationStatus::Authorized) shot("image_panel_picker");
      // The picker must go before the next row, because each round ends by checking that nothing
      // is presented and then closes the sheet for the next openSheet.
      panel->mPhotoBrowserController()->cancel();
    } else {
      EXPECT_FALSE(panel->mPhotoBrowserController()) << what;
      const auto alert = shownAlert(*screen);
      ASSERT_TRUE(alert) << what;
      EXPECT_EQ(alert->title(), "Permission");
      if (c.status == AuthorizationStatus::Denied) shot("image_panel_no_permission");
      EXPECT_TRUE(driver->pressAlertAction("Okay"));
    }
    settle(0.6);
    EXPECT_FALSE(screen->presentedViewController()) << what;
    phone->showHideSettings();
    settle(0.4);
  }
}

TEST_F(MaskPicturePanelsTest, PicturesAreCappedAtTheLargestGpuSide) {
  struct Case {
    int width, height;
    bool highResolution;
    int expectedWidth, expectedHeight;
  };
  // The longer side sets the scale and the shape is kept. With the setting off, 8000 shrinks to
  // 4096, a factor of 0.512, and 6000 becomes 3072. With it on the limit is 6000, a factor of
  // 0.75, which gives 4500. A picture under the limit, such as 3000 by 2000, is not enlarged.
  const Case cases[] = {
      {8000, 6000, false, 4096, 3072},
      {8000, 6000, true, 6000, 4500},
      {3000, 2000, false, 3000, 2000},
  };
  for (const Case& c : cases) {
    // The settings object is shared, so the flag is written for every row; the third row would
    // otherwise inherit the second row's true.
    oZSettings::getSettings().setUseHighResolutionImport(c.highResolution);
    const plat::graphics::Image picture(c.width, c.height);
    const auto capped = oZImageMaskSettings::cappedPicture(picture);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->width(), c.expectedWidth) << c.width << " high " << c.highResolution;
    EXPECT_EQ(capped->height(), c.expectedHeight);
  }
}

TEST_F(MaskPicturePanelsTest, APickedPictureReachesTheTextureToolAndTheCoverAlwaysComesDown) {
  useLibrary(AuthorizationStatus::Authorized, AuthorizationStatus::Authorized);
  openSheet(12);
  const auto panel = panelAs<oZImageMaskSettings>();
  // The browser's callback is called by hand, without opening a picker. The crop {0, 0, 1, 1}
  // stands for the whole picture, as the tool later receives the full 300 by 200.
  panel->photoBrowserLoadImageWithCropRectFixedSize(plat::graphics::Image(300, 200), {0, 0, 1, 1},
                                                    std::nullopt);
  EXPECT_TRUE(oZAppCoverView::isCovered()) << "Loading...";
  ASSERT_TRUE(waitFor([] { return oZAppData::getAppData()->maskImageMask() != nullptr; }));
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Double tap to accept mask");
  // This call also empties the slot. The check further down that a missing photo hands over
  // nothing depends on that.
  EXPECT_EQ(textureToolTakes(), (plat::Size{300, 200}));

  // A photo the library cannot deliver still takes the cover down.
  panel->photoBrowserLoadAssetWithCropRectFixedSize("no-such-photo", {0, 0, 1, 1}, std::nullopt);
  // A fixed wait is used here, because no picture will turn up that a condition could wait for.
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_FALSE(oZAppData::getAppData()->maskImageMask());
  panel->photoBrowserCancelled();
  EXPECT_FALSE(panel->mPhotoBrowserController());
}

TEST_F(MaskPicturePanelsTest, TheTextPanelTrimsItsEntryAndDrawsTheTextAsLargeAsTheLayerAllows) {
  openSheet(13);
  const auto panel = panelAs<oZTextMaskSettings>();
  EXPECT_EQ(panel->fontButton()->currentTitle(), "Verdana-Bold");

  driver->tapView(*panel->textButton());
  settle(0.5);
  auto alert = shownAlert(*screen);
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->textFields().size(), 1u);
  EXPECT_EQ(alert->textFields()[0]->placeholder(), "Type your text here");
  EXPECT_EQ(alert->textFields()[0]->text(), "");
  shot("text_panel_entry");
  // The entry mixes spaces with a tab, so both have to count as blank. The old text must then stay
  // and no render may be requested.
  alert->textFields()[0]->setText("  \t ");
  EXPECT_TRUE(driver->pressAlertAction("OK"));
  EXPECT_EQ(settings->textString(), "Enter text") << "a blank entry changes nothing";
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_FALSE(panel->needsCreateImage());

  driver->tapView(*panel->textButton());
  settle(0.5);
  alert = shownAlert(*screen);
  ASSERT_TRUE(alert);
  // Blanks on both sides are removed before the text is stored, so this entry becomes "Sky".
  alert->textFields()[0]->setText(" \tSky ");
  EXPECT_TRUE(driver->pressAlertAction("OK"));
  EXPECT_EQ(settings->textString(), "Sky");
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  const plat::Size handed = textureToolTakes();
  EXPECT_EQ(std::max(handed.width, handed.height), 200) << "the current layer's longer side";

  // The cover stays up from the entry to the next render tick.
  panel->acceptEnteredText("Moon");
  EXPECT_TRUE(oZAppCoverView::isCovered());
  EXPECT_TRUE(panel->needsCreateImage());
  // Two frames are enough for the render tick to clear the request. The cover may take longer to
  // leave, so it is checked only after another wait.
  settle(plat::ui::HeadlessDriver::kFrame * 2);
  EXPECT_FALSE(panel->needsCreateImage());
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_GT(textureToolTakes().width, 0);

  // The picture itself: black text on white, the bottom three rows white.
  const auto picture = oZTextMaskSettings::textPicture(1200);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 1200);
  int dark = 0;
  for (int y = 0; y < picture->height(); ++y) {
    for (int x = 0; x < picture->width(); ++x) {
      const uint8_t* p = picture->getPixelY(x, y);
      // All three colour channels must be 255 in these rows. ASSERT stops at the first wrong
      // pixel; 3 rows of 1200 could otherwise report 3600 failures.
      if (y >= picture->height() - 3) {
        ASSERT_EQ(p[0] + p[1] + p[2], 3 * 255) << x << "," << y;
      }
      // Adds one for each pixel whose first channel is below 64. The total matters because a blank
      // white picture would pass the row check above.
      dark += p[0] < 64;
    }
  }
  EXPECT_GT(dark, 1000);
}

TEST_F(MaskPicturePanelsTest, TheTextPictureSideFollowsTheLayerUpToTheLargestMaskSide) {
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  struct Case {
    plat::Size layer;
    int side;
  };
  // The side is the layer's longer one until it reaches the limit: 1200 by 800 gives 1200, while
  // 5000 by 4000 is held at 3264.
  for (const Case& c : {Case{{1200, 800}, 1200}, Case{{5000, 4000}, 3264}}) {
    stack.addLayer(classictest::colourLayer(c.layer, 1, 1, 1, oZBlendInfoMakeDefault()));
    // The side is read from the current layer, so the layer just added is made current explicitly.
    stack.setCurrentLayerIndex(stack.numberOfLayers() - 1);
    EXPECT_EQ(oZTextMaskSettings::pictureSideForCurrentLayer(), c.side) << c.layer.width;
  }
}

TEST_F(MaskPicturePanelsTest, PickingAFontRendersTheTextAgainAtOnce) {
  openSheet(13);
  const auto panel = panelAs<oZTextMaskSettings>();
  driver->tapView(*panel->fontButton());
  settle(0.3);
  // This handle is kept for the whole test, so the picker can still be examined after the panel
  // has dropped its own.
  const auto picker = panel->fontPickerViewController();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(phone->isFaded()) << "the sheet fades while the list is open";
  const plat::Rect card = picker->view()->frame();
  EXPECT_EQ(card.size, (plat::Size{250, 300}));
  EXPECT_LE(card.maxY(), 667 - 44);
  shot("text_panel_font_list");
  const auto& names = oZFontPickerViewController::fillInFontNames();
  ASSERT_FALSE(names.empty());
  const std::string chosen = names.front();
  // The row is chosen through the table's callback, with no frame in between. The checks up to the
  // settle therefore show what happens within the call itself: font stored, button renamed, cover
  // raised and picker released.
  picker->tableViewDidSelectRowAtIndexPath(*picker->fontNameTable(), IndexPath::forRowInSection(0, 0));
  EXPECT_EQ(settings->textFont(), chosen);
  EXPECT_EQ(panel->fontButton()->currentTitle(), chosen);
  EXPECT_TRUE(oZAppCoverView::isCovered());
  EXPECT_FALSE(panel->fontPickerViewController());
  EXPECT_FALSE(picker->mBackgroundView()) << "cleaned up";
  settle(0.6);
  EXPECT_FALSE(phone->isFaded());
  EXPECT_FALSE(oZAppCoverView::isCovered());
  EXPECT_GT(textureToolTakes().width, 0);
  // The card leaves the view tree only after the wait, although the panel gave up its picker at
  // once.
  EXPECT_EQ(picker->view()->superview(), nullptr);
}

TEST_F(MaskPicturePanelsTest, AShapeIsDrawnDarkWhereItIsAndTheSameShapeAgainDoesNothing) {
  openSheet(14);
  auto panel = panelAs<oZObjectMaskSettings>();
  const auto list = panel->objectList();
  ASSERT_EQ(list->numberOfItemsInSection(0), 35);
  driver->tapView(*list->cellForItemAtIndexPath(IndexPath::forItemInSection(3, 0)));
  // The stored shape index is one more than the list item: item 3 stores 4, and item 1 further
  // down stores 2.
  EXPECT_EQ(oZAppData::getAppData()->maskShapeIndex(), 4);
  settle(0.6);
  // Taking the first shape's picture empties the slot, so the size read after the next pick must
  // belong to the second shape.
  EXPECT_GT(textureToolTakes().width, 0);
  panel->collectionViewDidSelectItemAtIndexPath(*list, IndexPath::forItemInSection(1, 0));
  EXPECT_EQ(oZAppData::getAppData()->maskShapeIndex(), 2);
  EXPECT_TRUE(oZAppCoverView::isCovered());
  EXPECT_TRUE(panel->needsCreateImage());
  settle(0.6);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  const plat::Size taken = textureToolTakes();
  EXPECT_GT(taken.width, 0);
  EXPECT_LE(std::max(taken.width, taken.height), 1024);
  shot("shape_panel_square");

  // Item 1 is already the current shape, so neither the cover nor a render request may appear. A
  // cover raised here would have no new picture to bring it down.
  panel->collectionViewDidSelectItemAtIndexPath(*list, IndexPath::forItemInSection(1, 0));
  EXPECT_FALSE(oZAppCoverView::isCovered()) << "the current shape again";
  EXPECT_FALSE(panel->needsCreateImage());

  const auto picture = oZObjectMaskSettings::shapePicture(1);
  ASSERT_TRUE(picture);
  // The corner and the middle are compared with their own alpha: each colour value is 255 minus
  // alpha. An opaque pixel is thus 0, black, and a fully transparent one is 255, white.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{picture->width() / 2, picture->height() / 2}}) {
    const uint8_t* p = picture->getPixelY(x, y);
    EXPECT_EQ(p[0], 255 - p[3]);
    EXPECT_EQ(p[1], p[0]);
  }
  EXPECT_EQ(picture->getPixelY(picture->width() / 2, picture->height() / 2)[0], 0) << "the circle's middle";
  // Shape indices start at 1, as item 0 would store 1, so index 0 has no picture and gives null.
  EXPECT_EQ(oZObjectMaskSettings::shapePicture(0), nullptr);

  // The panel reopens on the chosen shape.
  phone->showHideSettings();
  settle(0.4);
  openSheet(14);
  // Opening the sheet again needs a new look-up of the panel. The stored index 2 must lead back to
  // item 1 in its list.
  panel = panelAs<oZObjectMaskSettings>();
  EXPECT_EQ(panel->objectList()->indexPathsForSelectedItems(),
            (std::vector<IndexPath>{IndexPath::forItemInSection(1, 0)}));
}
