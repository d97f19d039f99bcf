#pragma once

// Tests of the core services get a fresh data folder, the desktop device
// profile and no session, redirect or hooks left over from another test.

#include <gtest/gtest.h>

#include "core/oZCommon.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/DeviceProfile.h"
#include "support/TempDir.h"

class CoreServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(folder.path());
    resetProcessState();
  }
  void TearDown() override {
    resetProcessState();
    plat::Paths::setDataDirectory({});
  }

  static void useDevice(const std::string& model, plat::InterfaceIdiom idiom, double width = 375,
                        double height = 667, double scale = 2) {
    plat::DeviceProfile::setCurrent({model, idiom, width, height, scale});
  }

  testsupport::TempDir folder;

 private:
  static void resetProcessState() {
    plat::DeviceProfile::setCurrent(plat::DeviceProfile::desktop());
    oZCommon::setSessionFolder("");
    oZCommon::setRedirectDir({});
    oZCommon::setGPUKernelSupportQuery(nullptr);
    oZCommon::setAlertPresenter(nullptr);
  }
};
