// The magic lasso through the mask view: a closed painted loop keeps a
// synthetic object and masks out the rest as one step; an open loop shows
// the message box, whose "do not show this again" survives a restart.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/oZImage.h"
#include "masks/OutlineToolFixture.h"
#include "masks/oZMaskMagicLasso.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZImageMessageBox.h"

namespace {

using namespace masktest;

TEST(MagicLassoRules, WidthClassesFeaturesAndFallback) {
  struct Case {
    float size;
    float red, green, blue;
  };
  for (const Case c : {Case{6.9f, 0, 0, 1}, Case{7, 0, 1, 0}, Case{15.9f, 0, 1, 0}, Case{16, 1, 0, 0}}) {
    float r = -1, g = -1, b = -1;
    oZMaskMagicLasso::getColorForStrokeSizeRedGreenBlue(c.size, &r, &g, &b);
    EXPECT_EQ((std::array<float, 3>{r, g, b}), (std::array<float, 3>{c.red, c.green, c.blue})) << c.size;
  }
  const auto features = oZMaskMagicLasso::featuresOf(255, 0, 51);
  EXPECT_FLOAT_EQ(features[0], 0.5f);
  EXPECT_FLOAT_EQ(features[3], 1.0f);
  EXPECT_FLOAT_EQ(features[4], 0.4f);
  EXPECT_FLOAT_EQ(features[5], 0.1f);
  EXPECT_FALSE(oZMaskMagicLasso::takesFallbackLikelyhood(0, 255, 0));
  EXPECT_FALSE(oZMaskMagicLasso::takesFallbackLikelyhood(0, 0, 255));
  EXPECT_TRUE(oZMaskMagicLasso::takesFallbackLikelyhood(128, 128, 1));
  EXPECT_FALSE(oZMaskMagicLasso::takesFallbackLikelyhood(128, 128, 0));
  EXPECT_TRUE(oZMaskMagicLasso::takesFallbackLikelyhood(255, 0, 0));
  EXPECT_FALSE(oZMaskMagicLasso::takesFallbackLikelyhood(255, 0, 3));
}

class MagicLassoTest : public OutlineToolFixture {
 protected:
  void SetUp() override {
    OutlineToolFixture::SetUp();
    driver_ = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{{kWidth, kHeight}, plat::InterfaceIdiom::Tablet, 1});
    screen_ = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver_->window().setRootViewController(screen_);
    screen_->view()->addSubview(view_);
    // An orange disc of radius 60 on a blue-grey background.
    useLayer(makeImage(kWidth, kHeight, [](int x, int y) {
      const bool disc = std::hypot(x - 200, y - 150) < 60;
      return disc ? Rgba{240, 150, 40, 255} : Rgba{40, 70, 110, 255};
    }));
    lasso_ = std::make_shared<oZMaskMagicLasso>(7);
    useTool(lasso_);
    tick();
  }
  void TearDown() override {
    // The cover's removal is queued on the main loop: it runs before the
    // driver goes, or the next test in this process would find it up.
    driver_->advance(plat::ui::HeadlessDriver::kFrame);
    EXPECT_FALSE(oZAppCoverView::isCovered()) << "the cover comes down after every outcome";
    lasso_.reset();
    OutlineToolFixture::TearDown();
    screen_.reset();
    driver_.reset();
  }
  // A painted arc round the disc's centre from `from` to `to` degrees; at
  // radius 62 the band covers the disc's border, as a user paints it.
  void paintArc(double from, double to, double radius) {
    std::vector<plat::Point> points;
    for (double a = from; a <= to; a += 4)
      points.push_back({200 + radius * std::cos(a * std::numbers::pi / 180),
                        150 + radius * std::sin(a * std::numbers::pi / 180)});
    drag(points);
  }

  std::unique_ptr<plat::ui::HeadlessDriver> driver_;
  std::shared_ptr<plat::ui::ViewController> screen_;
  std::shared_ptr<oZMaskMagicLasso> lasso_;
};

TEST_F(MagicLassoTest, ClosedLoopKeepsTheObjectAsOneStep) {
  ASSERT_EQ(lasso_->maskTarget()->size(), (plat::Size{kWidth, kHeight})) << "a small layer at its own size";
  paintArc(0, 200, 62);
  paintArc(190, 364, 62);
  ASSERT_EQ(lasso_->strokes().size(), 2u);
  EXPECT_TRUE(lasso_->isButtonEnabled(1));
  screenshot("magic_lasso_loop");
  lasso_->buttonPressed(1);
  ASSERT_EQ(lasso_->currentTask(), oZMaskMagicLasso::kTaskExtract);
  tick();
  EXPECT_FALSE(lasso_->samplingCentres().empty());
  EXPECT_EQ(history_->numberOfUndo(), 1);
  EXPECT_TRUE(lasso_->strokes().empty());
  for (const plat::Point inside : {plat::Point{200, 150}, plat::Point{170, 130}, plat::Point{230, 170}})
    EXPECT_GT(pixelAt(layer_->image(), int(inside.x), int(inside.y))[3], 200) << inside.x << ", " << inside.y;
  for (const plat::Point outside : {plat::Point{20, 20}, plat::Point{380, 280}, plat::Point{200, 30}})
    EXPECT_LT(pixelAt(layer_->image(), int(outside.x), int(outside.y))[3], 50)
        << outside.x << ", " << outside.y;
  screenshot("magic_lasso_extracted");
}

// A loop painted before the first tick has set the tool up waits for it:
// that tick places its arcs as the same arcs painted a moment later (every
// move position kept, the stroke begun at the first move), and extracting
// gives the same single step and the same pixels.
TEST_F(MagicLassoTest, ALoopPaintedBeforeTheSetUpIsKept) {
  std::vector<std::vector<oZLassoStroke>> loops;
  std::vector<std::vector<uint8_t>> extracted;
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "painted on a ready tool" : "painted before the set-up");
    if (!ready) {
      lasso_ = std::make_shared<oZMaskMagicLasso>(7);
      useTool(lasso_);
    }
    paintArc(0, 200, 62);
    paintArc(190, 364, 62);
    if (!ready) {
      EXPECT_TRUE(lasso_->strokes().empty()) << "nothing is placed before the working size is known";
      tick();
    }
    loops.push_back(lasso_->strokes());
    const int steps = history_->numberOfUndo();
    lasso_->buttonPressed(1);
    ASSERT_EQ(lasso_->currentTask(), oZMaskMagicLasso::kTaskExtract);
    tick();
    EXPECT_EQ(history_->numberOfUndo(), steps + 1) << "one step";
    extracted.push_back(alphaOf(layer_->image()));
    EXPECT_TRUE(tool_->undo());
  }
  ASSERT_EQ(loops[0].size(), 2u);
  ASSERT_EQ(loops[1].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(loops[1][i].originalPoints(), loops[0][i].originalPoints()) << "arc " << i;
    EXPECT_EQ(loops[1][i].points(), loops[0][i].points()) << "arc " << i;
  }
  EXPECT_TRUE(extracted[1] == extracted[0]) << "the same extracted pixels";
}

TEST_F(MagicLassoTest, OpenLoopShowsTheBoxUntilTheUserSaysNotAgain) {
  paintArc(0, 220, 62);
  lasso_->buttonPressed(1);
  EXPECT_EQ(lasso_->currentTask(), 0);
  plat::RunLoop::main().runPending();
  const auto box = lasso_->messageBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isShown());
  EXPECT_EQ(box->messageLabel()->text(), oZMaskMagicLasso::kIncompleteLoopMessage);
  EXPECT_EQ(lasso_->strokes().size(), 1u) << "the strokes stay";
  EXPECT_TRUE(lasso_->strokeImage()) << "the picture is rebuilt";
  driver_->screenshotToPng(maskScreenshotPath("magic_lasso_incomplete_loop"));
  box->onOkay();
  driver_->advance(1);
  EXPECT_FALSE(lasso_->messageBox());
  EXPECT_TRUE(appData_->disableIncompleteLoopError());
  oZAppData::releaseSharedInstance();
  appData_ = oZAppData::getAppData();
  appData_->deserializeAppData();
  EXPECT_TRUE(appData_->disableIncompleteLoopError()) << "kept across restarts";
  EXPECT_FALSE(appData_->maskSettings()->disableIncompleteLoopError()) << "mask settings start afresh";
  makeStack({layer_});

  lasso_->buttonPressed(1);
  plat::RunLoop::main().runPending();
  EXPECT_FALSE(lasso_->messageBox()) << "only the toast now";
}

}  // namespace
