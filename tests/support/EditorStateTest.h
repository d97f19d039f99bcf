#pragma once

// Tests of the editor state and what hangs on it: a fresh data folder, the
// desktop device profile, the default preferences, the main run loop on a
// virtual clock (so the render loop ticks only when a test advances time),
// the headless GPU (misuse reports fail the test, as everywhere), no key window, and
// a new editor state and canvas geometry for each test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceProfile.h"
#include "support/TempDir.h"

class EditorStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(folder_.path());
    plat::DeviceProfile::setCurrent(plat::DeviceProfile::desktop());
    oZSettings::getSettings().resetValues();
    plat::RunLoop::resetMain(clock_);
    plat::ui::Application::shared().setKeyWindow(nullptr);
    oZAppData::releaseSharedInstance();
    ASSERT_TRUE(KPMetalContext::defaultContext()->device()) << "no headless GPU device";
  }

  void TearDown() override {
    // Work a test left running (a start-mask save, a background step) ends
    // before the editor state goes, as at the end of the editor.
    oZAppData::shutDownSharedInstance();
    plat::ui::Application::shared().setKeyWindow(nullptr);
    plat::RunLoop::resetMain(plat::Clock::steady());
    oZSettings::getSettings().resetValues();
    plat::DeviceProfile::setCurrent(plat::DeviceProfile::desktop());
    plat::Paths::setDataDirectory({});
    plat::Bundle::setBundleIdentifierForTesting({});
  }

  static void advanceFrames(int frames) { plat::RunLoop::main().advance(frames / 60.0); }

  testsupport::TempDir folder_;
  std::shared_ptr<plat::VirtualClock> clock_ = std::make_shared<plat::VirtualClock>();
};
