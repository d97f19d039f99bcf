#pragma once

// The classic screen on a headless device over a two-layer session: a fresh
// editor state, a driver whose window shows the screen, layers of plain
// colours, screenshots where the classic tests leave them, and the end of the
// full-screen cover that long operations raise.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "classic/ViewController.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "support/EditorStateTest.h"
#include "support/FramesUntil.h"
#include "support/WhatsNewShown.h"
#include "uikit/oZAppCoverView.h"

namespace classictest {

inline std::filesystem::path screenshotPath(const std::string& name) {
  const auto folder = std::filesystem::current_path() / "screenshots" / "classic";
  std::filesystem::create_directories(folder);
  return folder / (name + ".png");
}

// Every regular file in the folder and below it.
inline std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

inline std::shared_ptr<KPLayer> colourLayer(plat::Size size, float r, float g, float b,
                                            const oZBlendInfo& place) {
  auto image = KPMetalImage::createWithSize(size);
  image->fillWithColorRedGreenBlueAlphaChannels(r, g, b, 1, 0xF);
  auto layer = KPLayer::initDummyWithImage(image, nullptr);
  layer->setBlendInfo(place);
  return layer;
}

inline oZBlendInfo placement(double scale, double offset, float angle = 0) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale = {scale, scale};
  info.offset = {offset, offset};
  info.angle = angle;
  return info;
}

}  // namespace classictest

class ClassicScreenTest : public EditorStateTest {
 protected:
  static constexpr plat::Size kPhone{375, 667};
  static constexpr plat::Size kTablet{1024, 768};

  void SetUp() override {
    EditorStateTest::SetUp();
    plat::ui::ViewAnimator::reset();
  }

  // Shows the screen on a device of this size and idiom; with layers, over a
  // two-layer session (a full-canvas blue under a rotated orange half).
  void present(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone,
               bool withLayers = true) {
    startDriver(size, idiom);
    if (withLayers) addTwoLayers();
    showScreen();
  }

  // The driver makes a new main run loop: the editor state made after it
  // ticks its display link on that loop.
  void startDriver(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    KPDataUIInterface::create();
  }

  void showScreen() {
    screen = plat::ui::ViewController::make<ViewController>();
    driver->window().setRootViewController(screen);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    screen->resetZoomForCurrentLayer();
    settle();
  }

  static void addTwoLayers() {
    auto& stack = *oZAppData::getAppData()->getLayerStack();
    stack.addLayer(classictest::colourLayer({400, 300}, 0.2f, 0.4f, 0.8f, oZBlendInfoMakeDefault()));
    stack.addLayer(
        classictest::colourLayer({200, 150}, 0.95f, 0.55f, 0.1f, classictest::placement(0.5, 0.25, 0.3f)));
    stack.setCurrentLayerIndex(1);
  }

  // A fresh editor state on the same data folder opens the last session from
  // its files, as a start after the editor was stopped does.
  void reopenLastSession() {
    screen.reset();
    driver.reset();
    oZAppData::releaseSharedInstance();
    startDriver();
    oZAppData::getAppData()->setLoadingLastSession(true);
    showScreen();
    testsupport::markWhatsNewShown();
    screen->openBrowserOrLastSession();
    settle(1.0);
  }

  // Lets the queued work, the animations and the pending renders run out.
  void settle(double seconds = 0.6) { driver->advance(seconds); }

  void screenshot(const std::string& name) {
    const auto path = classictest::screenshotPath(name);
    EXPECT_TRUE(driver->screenshotToPng(path)) << path;
  }

  // Runs the main loop until `done` holds; saves finish on other threads.
  bool runUntil(const std::function<bool()>& done) {
    return testsupport::framesUntil(done, [&] { driver->advance(0.02); });
  }

  // What the cover ended with ("check mark", its last message, or "" when
  // it went without either); screenshots it once on the way.
  std::string coverOutcome(const std::string& screenshotName = {}) {
    std::string outcome;
    const bool ended = runUntil([&] {
      const auto cover = oZAppCoverView::currentCover();
      if (!cover) return true;
      if (!cover->getImageView()->image().isEmpty()) outcome = "check mark";
      const std::string message = cover->getMessageLabel()->text();
      if (outcome.empty() && (message == "Error")) outcome = message;
      if (!outcome.empty() && !screenshotName.empty() && !coverShotTaken) {
        screenshot(screenshotName);
        coverShotTaken = true;
      }
      return false;
    });
    EXPECT_TRUE(ended) << "the cover stayed up";
    return outcome;
  }

  void TearDown() override {
    screen.reset();
    driver.reset();
    plat::ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<ViewController> screen;
  bool coverShotTaken = false;
};
