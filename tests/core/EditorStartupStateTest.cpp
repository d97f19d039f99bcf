#include <gtest/gtest.h>

#include <memory>

#include "core/AppDelegate.h"
#include "core/KPEditorStartupState.h"
#include "core/KPSampleProjects.h"
#include "core/oZAppData.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Bundle.h"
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
