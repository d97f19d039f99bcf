#pragma once

// The Kova main screen over a document: a three-layer session written by
// one run of the editor (the middle layer's colour file then lost, a mask
// edit of the top layer left unfinished), opened by a fresh run from the
// session screen as a user opens it; and the canvas read back against the
// compositor's picture of what loaded.

#include <cmath>
#include <filesystem>
#include <string>

#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPMetalImageView.h"
#include "kova/KovaScreenTest.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "support/Placement.h"
#include "support/RecordingSection.h"
#include "support/StackComposite.h"
#include "support/WrittenSession.h"
#include "uikit/oZAppCoverView.h"

class KovaDocumentTest : public KovaScreenTest {
 protected:
  // The screen's tool section records its hooks into `log`.
  void SetUp() override {
    KovaScreenTest::SetUp();
    KPKovaViewController::setSectionFactory(
        KPSectionType::editor, testsupport::RecordingSection::factory(KPSectionType::editor, "tools", log));
  }

  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;
  using Rgba = testsupport::Rgba;

  static KPLayerStack& layers() { return oZAppData::getAppData()->layerStack(); }

  // Blue at the bottom, a green square whose colour file goes missing, and
  // an orange top layer whose mask edit (start: the left half cut away,
  // then inverted) the run leaves unfinished.
  void writeSession() {
    startDriver();
    testsupport::openWrittenSession();
    testsupport::addWrittenLayer(testsupport::paintedImage(kWidth, kHeight,
                                                           [](int, int) {
                                                             return Rgba{40, 90, 220, 255};
                                                           }),
                                 oZBlendInfoMakeDefault());
    const auto lost = testsupport::addWrittenLayer(testsupport::paintedImage(32, 32,
                                                                             [](int, int) {
                                                                               return Rgba{60, 200, 90, 255};
                                                                             }),
                                                   testsupport::placed(0.5, 0.5, 0, 0));
    const auto top = testsupport::addWrittenLayer(testsupport::paintedImage(kWidth, kHeight,
                                                                            [](int, int) {
                                                                              return Rgba{250, 140, 30, 255};
                                                                            }),
                                                  oZBlendInfoMakeDefault());
    testsupport::startHistory();
    const auto masks = oZAppData::getAppData()->maskHistory();
    ASSERT_TRUE(masks);
    masks->setStartMask(testsupport::paintedImage(kWidth, kHeight, [](int x, int) {
      return Rgba{0, 0, 0, uint8_t(x < kWidth / 2 ? 0 : 255)};
    }));
    masks->setStartMaskModified(true);
    masks->serializeStartMask();
    masks->waitForWrites();
    masks->setEditingMaskLayerID(top->layerID());
    oZMaskTool().invertMask();
    ASSERT_EQ(masks->numberOfUndo(), 1);
    topEditSequence = top->editSequence();
    historySteps = oZAppData::getAppData()->history()->undoList().size();
    const auto path = lost->getImagePathForRead();
    ASSERT_TRUE(path);
    std::filesystem::remove(*path);
    sessionName = KPSession::getSession().getCurrentSession().value_or("");
    ASSERT_FALSE(sessionName.empty());
    testsupport::closeWrittenSession();
    closeScreen();
  }

  // A fresh run shows the session screen and opens the session there.
  void openFromSessionScreen(plat::Size size = kPhone,
                             plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    present(size, idiom);
    ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
    screen->sessionVC()->sessionSelectedFromView(sessionName, nullptr);
    ASSERT_TRUE(runUntil([&] { return layers().numberOfLayers() == 3 && !screen->pauseRender(); }));
    settle(1.0);
  }

  void writeAndOpen(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    writeSession();
    openFromSessionScreen(size, idiom);
  }

  // Opened, its alert answered, past the first layout's frozen fade-in.
  void openDocument(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    writeAndOpen(size, idiom);
    ASSERT_TRUE(driver->pressAlertAction("Okay"));
    settle(3.0);
  }

  // Covers, animations, queued bakes and the section's chrome all done.
  void finishWork() {
    ASSERT_TRUE(runUntil([&] {
      oZAppData::getAppData()->backgroundQueue().sync([] {});
      return !oZAppCoverView::currentCover() && !oZAppCoverView::isUIFrozen() && !screen->pauseRender() &&
             !screen->isUILayerAnimating();
    }));
    settle(0.3);
  }

  // A point of the canvas, in fractions, in the window.
  plat::Point canvasPointOnScreen(double fx, double fy) const {
    const plat::Rect shown = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
    return screen->imageView()->convertPointToView(
        {shown.x() + fx * shown.width(), shown.y() + fy * shown.height()}, nullptr);
  }

  plat::Point currentLayerCentreOnScreen() const {
    const oZBlendInfo info = layers().getCurrentLayer()->blendInfo();
    return canvasPointOnScreen(1 - info.offset.x - info.scale.width / 2,
                               1 - info.offset.y - info.scale.height / 2);
  }

  // A cell of a grid tapped as a finger taps it.
  void tapGridItem(plat::ui::CollectionView& grid, int64_t item, int64_t gridSection) {
    grid.layoutIfNeeded();
    const auto cell = grid.cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(item, gridSection));
    ASSERT_TRUE(cell);
    driver->tapView(*cell);
    settle();
  }

  std::string presentedAlertTitle() const {
    const auto alert =
        std::dynamic_pointer_cast<plat::ui::AlertController>(screen->presentedViewController());
    return alert ? alert->title() : "";
  }

  // The canvas read back equals the compositor's picture of the stack at
  // every sampled canvas pixel whose neighbourhood is one colour (edges and
  // the current layer's outline are left out).
  void expectCanvasShowsStack(const std::string& when) {
    const auto shown = screen->lastRenderedImage();
    ASSERT_TRUE(shown) << when;
    const auto canvas = shown->getPixelRepresentation();
    const plat::Size base = layers().baseSize();
    const auto expected = testsupport::screenComposite(layers(), base);
    ASSERT_TRUE(expected) << when;
    int compared = 0;
    for (int by = 6; by < int(base.height) - 6; by += 3) {
      for (int bx = 6; bx < int(base.width) - 6; bx += 3) {
        if (!uniformAround(*expected, bx, by)) continue;
        const plat::Point at = viewPixelOf(*canvas, (bx + 0.5) / base.width, (by + 0.5) / base.height);
        const uint8_t* want = expected->getPixelY(bx, by);
        const uint8_t* got = canvas->getPixelY(int(at.x), int(at.y));
        for (int c = 0; c < 3; ++c)
          ASSERT_NEAR(got[c], want[c], 3)
              << when << " at canvas pixel " << bx << "," << by << " channel " << c;
        ++compared;
      }
    }
    EXPECT_GT(compared, 50) << when;
  }

  // The canvas pixel shown at a point of the canvas given in fractions.
  testsupport::Rgba canvasPixelAt(double fx, double fy) {
    const auto shown = screen->lastRenderedImage();
    if (!shown) return {};
    const auto canvas = shown->getPixelRepresentation();
    const plat::Point at = viewPixelOf(*canvas, fx, fy);
    const uint8_t* p = canvas->getPixelY(int(at.x), int(at.y));
    return {p[0], p[1], p[2], p[3]};
  }

  // Where a point of the canvas (in fractions) shows in the read-back.
  plat::Point viewPixelOf(const oZImage& canvas, double fx, double fy) const {
    const plat::Rect onScreen = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
    const double scale = canvas.width() / screen->imageView()->viewBounds().size.width;
    return {std::floor((onScreen.origin.x + fx * onScreen.size.width) * scale),
            std::floor((onScreen.origin.y + fy * onScreen.size.height) * scale)};
  }

  static bool uniformAround(oZImage& image, int x, int y) {
    const uint8_t* centre = image.getPixelY(x, y);
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const uint8_t* p = image.getPixelY(x + dx, y + dy);
        for (int c = 0; c < 4; ++c)
          if (p[c] != centre[c]) return false;
      }
    return true;
  }

  std::shared_ptr<testsupport::RecordingSection::Log> log =
      std::make_shared<testsupport::RecordingSection::Log>();
  std::string sessionName;
  int32_t topEditSequence = 0;
  size_t historySteps = 0;
};
