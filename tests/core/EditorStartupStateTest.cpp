#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppDelegate.h"
#include "core/KPAppInfo.h"
#include "core/KPEditorStartupState.h"
#include "core/KPSampleProjects.h"
#include "core/oZAppData.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "support/EditorStateTest.h"

namespace {

class EditorStartupStateTest : public EditorStateTest {
 protected:
  bool launch() {
    return delegate_->applicationDidFinishLaunchingWithOptions(plat::ui::Application::shared(),
                                                               plat::Value());
  }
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

}  // namespace
