// The export dialog over a current layer without a picture of its own (an
// adjustment layer brought back by redo), an empty layer and a hidden layer:
// the dialog opens on the first tap, both previews show, and every export
// action ends in a file, a sheet or a message.

#include <filesystem>
#include <functional>
#include <string>

#include "LayerPanelFixture.h"
#include "adjust/KPLayerAdjustEditor.h"
#include "adjust/KPLayerAdjustSelector.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "document/KPSession.h"
#include "io/export/KPExportViewController.h"
#include "platform/foundation/Json.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/KPTouchObserver.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSaturationChooserItem = 2;
// The editor's own window on the desktop, where the jam was met.
constexpr plat::Size kDesktop{1366, 1024};

class ExportCurrentLayerKindsTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPSession::getSession();
    KPLayerAdjustEditor::installLinks();
    libraryFolder = folder_.path() / "Pictures";
    library = plat::photos::PhotoLibrary::fromManifest(
        *plat::Json::parse(R"({"authorization": "authorized", "assets": []})"), libraryFolder);
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
    plat::ui::DesktopServices::shared().setOpener([](const std::string&, auto done) { done(true); });
  }

  void TearDown() override {
    if (screen) oZAppData::getAppData()->backgroundQueue().sync([] {});
    plat::ui::DesktopServices::shared().reset();
    plat::photos::PhotoLibrary::setShared(nullptr);
    KPLayerAdjustEditor::releaseShared();
    KPLayerAdjustSelector::releaseShared();
    LayerPanelTest::TearDown();
  }

  // As a user does: the add menu, the chooser, accept, then undo and redo
  // with the Home page's buttons.
  void addSaturationUndoRedo() {
    addAdjustmentThroughMenu(kSaturationChooserItem);
    ASSERT_TRUE(KPLayerAdjustEditor::isEditorActive());
    KPLayerAdjustEditor::shared()->toolbarAccept();
    settle(0.5);
    const int layerCount = layers().numberOfLayers();
    driver->tapView(*screen->rowButton(0));
    settle(0.3);
    ASSERT_EQ(layers().numberOfLayers(), layerCount - 1) << "undone";
    driver->tapView(*screen->rowButton(1));
    settle(0.5);
    ASSERT_EQ(layers().numberOfLayers(), layerCount) << "redone";
    ASSERT_TRUE(layers().getCurrentLayer()->isAdjustment());
  }

  void addEmptyLayer() {
    screen->addEmptyLayer();
    settle(0.5);
    ASSERT_TRUE(runUntil([] { return !oZAppCoverView::currentCover(); }));
  }

  void hideCurrentLayer() {
    layers().getCurrentLayer()->setHidden(true);
    layers().serialize();
    settle(0.3);
  }

  // One tap opens the dialog; both previews arrive.
  std::shared_ptr<KPExportViewController> openDialog() {
    driver->tapView(*screen->exportButton());
    settle(0.4);
    const auto dialog = screen->exportViewController();
    EXPECT_TRUE(dialog && dialog->view()->superview()) << "the first tap opens the dialog";
    if (!dialog) return nullptr;
    EXPECT_TRUE(runUntil([&] {
      return !dialog->isAnimating() && !dialog->blendImageView()->image().isEmpty() &&
             !dialog->currentLayerImageView()->image().isEmpty();
    })) << "both previews show";
    return dialog;
  }

  std::shared_ptr<plat::ui::ViewController> topController() const {
    return plat::ui::ViewController::topMostController();
  }

  // What the screen ended with once the cover went: the share sheet's item,
  // the open-in menu, the check mark or the cover's or toast's message.
  std::string outcome() {
    std::string ended;
    EXPECT_TRUE(runUntil([&] {
      if (const auto cover = oZAppCoverView::currentCover()) {
        if (!cover->getImageView()->image().isEmpty()) ended = "check mark";
        const std::string message = cover->getMessageLabel()->text();
        if (ended.empty() && message == "Error") ended = message;
        return false;
      }
      return true;
    })) << "the cover stayed up";
    settle();
    if (const auto sheet = std::dynamic_pointer_cast<plat::ui::ActivityViewController>(topController())) {
      const auto& item = sheet->activityItems().front();
      ended = item.image ? "sheet: image" : item.file ? "sheet: " + item.file->extension().string() : "sheet";
      sheet->presentingViewController()->dismissViewControllerAnimatedCompletion(true);
      settle();
      return ended;
    }
    if (const auto menu =
            screen->documentController() ? screen->documentController()->openInMenu() : nullptr) {
      menu->presentingViewController()->dismissViewControllerAnimatedCompletion(true);
      settle();
      return "open-in menu";
    }
    if (ended.empty() && oZInfoView::sharedToast()) ended = oZInfoView::sharedToast()->label()->text();
    return ended;
  }

  // Each action from a freshly opened dialog, through its button as a user
  // taps it, and what it ended in.
  void expectEveryActionEnds() {
    struct Action {
      const char* button;
      bool byLabel;
      std::string ended;
    };
    const Action actions[] = {
        {"exportPhotos", false, "check mark"},     {"exportShare", false, "sheet: image"},
        {"exportOpenWith", false, "open-in menu"}, {"Export PSD", true, "sheet: .psd"},
        {"Export Project", true, "sheet: .vdl"},
    };
    for (const Action& action : actions) {
      SCOPED_TRACE(action.button);
      const size_t saved = classictest::filesBelow(libraryFolder).size();
      const auto dialog = openDialog();
      ASSERT_TRUE(dialog);
      const auto button = action.byLabel ? driver->findViewByLabel(action.button)
                                         : driver->findViewByIdentifier(action.button);
      ASSERT_TRUE(button);
      driver->tapView(*button);
      settle(0.5);
      EXPECT_EQ(outcome(), action.ended);
      const size_t expectedFiles = saved + (action.ended == "check mark" ? 1 : 0);
      EXPECT_EQ(classictest::filesBelow(libraryFolder).size(), expectedFiles);
    }
    const auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    driver->tap({5, screen->view()->bounds().height() - 5});
    settle(0.5);
    EXPECT_FALSE(dialog->view()->superview()) << "a tap outside closes the dialog";
    EXPECT_FALSE(screen->exportViewController());
  }

  fs::path libraryFolder;
  std::shared_ptr<plat::photos::PhotoLibrary> library;
};

}  // namespace

TEST_F(ExportCurrentLayerKindsTest, AnAdjustmentLayerBroughtBackByRedo) {
  presentSession(kDesktop, plat::InterfaceIdiom::Desktop);
  addSaturationUndoRedo();
  expectEveryActionEnds();
  // Its own picture cannot be chosen: the tile says so and looks faint
  // before it is tapped, and the tap says why.
  const auto dialog = openDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->currentLayerLabel()->text(), "Adjustment layer cannot be saved.");
  EXPECT_LT(dialog->currentLayerButtonView()->alpha(), 1);
  screenshot("export_adjustment_layer_tile");
  driver->tapView(*dialog->currentLayerButtonView());
  EXPECT_FALSE(dialog->isCurrentLayerSelected());
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Adjustment layer cannot be saved.");
}

TEST_F(ExportCurrentLayerKindsTest, AnEmptyLayer) {
  presentSession(kDesktop, plat::InterfaceIdiom::Desktop);
  addEmptyLayer();
  ASSERT_EQ(layers().numberOfLayers(), 4);
  expectEveryActionEnds();
}

TEST_F(ExportCurrentLayerKindsTest, AHiddenLayer) {
  presentSession(kDesktop, plat::InterfaceIdiom::Desktop);
  hideCurrentLayer();
  expectEveryActionEnds();
}
