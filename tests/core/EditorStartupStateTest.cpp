#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppDelegate.h"
#include "core/KPAppInfo.h"
#include "core/KPEditorStartupState.h"
#include "core/KPSampleProjects.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "support/EditorStateTest.h"
#include "uikit/NRWindow.h"

namespace {

class EditorStartupStateTest : public EditorStateTest {
 protected:
  bool launch() {
    return delegate_->applicationDidFinishLaunchingWithOptions(plat::ui::Application::shared(),
                                                               plat::Value());
  }
  void TearDown() override {
    oZCommon::setSessionFolder("");
    EditorStateTest::TearDown();
  }

  // Leaves a start-mask save with its writer, and a preview and an export
  // that begin to draw a moment later on the editor's background queue and
  // on a global queue; the count tells how many drawings have completed.
  static std::shared_ptr<std::atomic<int>> startWorkInFlight() {
    oZCommon::setSessionFolder("session");
    std::filesystem::create_directories(oZCommon::getLibraryFolder(true));
    const auto appData = oZAppData::getAppData();
    const auto history = appData->maskHistory();
    auto mask = KPMetalImage::createWithSize({kMaskSide, kMaskSide});
    mask->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 0.5f, 15, true);
    history->setStartMask(mask);
    history->setStartMaskModified(true);
    history->serializeStartMask();
    auto drawn = std::make_shared<std::atomic<int>>(0);
    appData->backgroundQueue().async([drawn] { drawLate(*drawn); });
    // An export saves from a global queue.
    plat::DispatchQueue::global().async([drawn] { drawLate(*drawn); });
    return drawn;
  }

  static void drawLate(std::atomic<int>& drawn) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto picture = KPMetalImage::createWithSize({256, 256});
    ASSERT_TRUE(picture) << "the GPU was gone before the drawing";
    picture->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 1, 1, 15, true);
    ++drawn;
  }

  static constexpr int kMaskSide = 2048;
  std::shared_ptr<AppDelegate> delegate_ = std::make_shared<AppDelegate>(&KPEditorStartupState::create);
};

TEST_F(EditorStartupStateTest, LaunchMakesTheEditorStateAndInstallsTheSamplesOnce) {
  ASSERT_TRUE(launch());
  const auto appData = oZAppData::getAppData();
  ASSERT_NE(delegate_->editorState(), nullptr);
  EXPECT_NE(KPDataUIInterface::getDataUIInterface(), nullptr);
  EXPECT_EQ(KPSampleProjects::sampleProjectsInstalled(), 2);
  EXPECT_TRUE(appData->copySampleProjectDone());
  EXPECT_FALSE(appData->loadingLastSession());

  // The flag was saved: a new editor state reads it back and does not install again.
  oZAppData::releaseSharedInstance();
  EXPECT_TRUE(oZAppData::getAppData()->copySampleProjectDone());
}

// Nothing is stored yet on a first start, and that is no fault: no line may
// read as one.
TEST_F(EditorStartupStateTest, AFirstStartLogsNoWarningOrError) {
  std::mutex mutex;
  std::vector<std::string> faults;
  // This process made editor states before (the fixture's own among them),
  // which a real start never has: the app info's second set-up is no fault.
  plat::setLogSink([&](plat::LogLevel level, std::string_view line) {
    if (level < plat::LogLevel::Warning && line.find("rror") == std::string_view::npos) return;
    if (line.starts_with("The app info is in use already")) return;
    std::lock_guard lock(mutex);
    faults.emplace_back(line);
  });
  const KPAppInfo appInfo(KPAppInfo::Environment{});  // as the editor state reads it
  const bool launched = launch();
  oZAppData::getAppData()->backgroundQueue().sync([] {});
  plat::setLogSink({});
  EXPECT_TRUE(launched);
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(EditorStartupStateTest, TheClassicEditionInstallsNoSamples) {
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  ASSERT_TRUE(launch());
  EXPECT_TRUE(oZAppData::getAppData()->isClassicVersion());
  EXPECT_EQ(KPSampleProjects::sampleProjectsInstalled(), 0);
}

TEST_F(EditorStartupStateTest, TheLifeCyclePausesTheRealRenderLoop) {
  ASSERT_TRUE(launch());
  auto& application = plat::ui::Application::shared();
  delegate_->applicationWillResignActive(application);
  EXPECT_TRUE(oZAppData::getAppData()->pauseMetalRenderLoop());
  delegate_->applicationDidBecomeActive(application);
  EXPECT_FALSE(oZAppData::getAppData()->pauseMetalRenderLoop());
}

TEST_F(EditorStartupStateTest, ShutdownFinishesTheWorkInFlightThenReleasesTheScreensAndTheEditorState) {
  ASSERT_TRUE(launch());
  std::weak_ptr<oZAppData> appData = oZAppData::getAppData();
  std::weak_ptr<NRWindow> window = delegate_->window();
  const auto drawn = startWorkInFlight();
  const auto startMaskFile = oZCommon::getLibraryFolder(true) / oZMaskHistory::kStartMaskFileName;

  delegate_->shutDown();
  EXPECT_EQ(*drawn, 2) << "a drawing was still running when the editor state went";
  oZImage stored;
  ASSERT_TRUE(stored.deserializeFromPath(startMaskFile)) << "the start mask was not on disk whole";
  EXPECT_EQ(stored.size(), (plat::Size{kMaskSide, kMaskSide}));
  EXPECT_EQ(delegate_->editorState(), nullptr);
  EXPECT_TRUE(appData.expired());
  EXPECT_TRUE(window.expired());
  EXPECT_EQ(plat::ui::Application::shared().keyWindow(), nullptr);
}

TEST_F(EditorStartupStateTest, TheProcessEndsCleanlyAfterAShutdownWithWorkInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!launch()) std::_Exit(3);
        startWorkInFlight();
        delegate_->shutDown();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
