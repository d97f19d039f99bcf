#pragma once

// The about screen reached as a user reaches it, over whatever presented one
// of its wrappers (the phone's navigation wrapper or the tablet's split
// view), and the settings and tutorials it opens; the storage rows of the
// settings run on the sessions the editor wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ScreenshotPath.h"
#include "core/KPSampleProjects.h"
#include "core/oZCommon.h"
#include "document/KPSession.h"
#include "document/KPSessionBrowserContainer.h"
#include "document/KPSessionViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "screens/KPAboutViewController.h"
#include "screens/KPAboutWrapper.h"
#include "screens/KPAboutWrapper_iPad.h"
#include "screens/KPSettingsViewController.h"
#include "screens/KPTutorialViewController.h"
#include "support/FramesUntil.h"
#include "uikit/KPProgressWheel.h"
#include "uikit/oZAppCoverView.h"

namespace screenstest {

struct Device {
  const char* name;
  plat::Size size;
  plat::InterfaceIdiom idiom;
  const char* model;
};

inline constexpr Device kDevices[] = {
    {"phone", {375, 667}, plat::InterfaceIdiom::Phone, "iPhone12,1"},
    {"tablet", {1024, 768}, plat::InterfaceIdiom::Tablet, "iPad13,8"},
};

// The device profile of `device`, as its screen and model.
inline void useDevice(const Device& device) {
  plat::DeviceProfile profile = plat::DeviceProfile::desktop();
  profile.idiom = device.idiom;
  profile.modelIdentifier = device.model;
  profile.screenWidth = device.size.width;
  profile.screenHeight = device.size.height;
  plat::DeviceProfile::setCurrent(profile);
}

inline bool framesUntil(plat::ui::HeadlessDriver& driver, const std::function<bool()>& done) {
  return testsupport::framesUntil(done, [&] { driver.advance(plat::ui::HeadlessDriver::kFrame); });
}

inline bool inWindow(const std::shared_ptr<plat::ui::ViewController>& controller) {
  return controller && controller->isViewLoaded() && controller->view()->window();
}

// The sessions screen once it is in the window, appeared and uncovered.
inline std::shared_ptr<KPSessionBrowserContainer> sessionsScreen(plat::ui::HeadlessDriver& driver) {
  std::shared_ptr<KPSessionBrowserContainer> shown;
  EXPECT_TRUE(framesUntil(driver, [&] {
    shown = KPSessionViewController::sharedContainer();
    return inWindow(shown) && !shown->presentedViewController() &&
           shown->appearanceState() == plat::ui::AppearanceState::Appeared;
  })) << "no sessions screen";
  driver.advance(0.5);
  return shown;
}

// The about screen of the wrapper `presenter` shows, once it is in the window.
inline std::shared_ptr<KPAboutViewController> aboutOver(plat::ui::HeadlessDriver& driver,
                                                        plat::ui::ViewController& presenter) {
  std::shared_ptr<KPAboutViewController> about;
  EXPECT_TRUE(framesUntil(driver, [&] {
    const auto shown = presenter.presentedViewController();
    if (const auto phone = std::dynamic_pointer_cast<KPAboutWrapper>(shown))
      about = phone->aboutViewController();
    if (const auto tablet = std::dynamic_pointer_cast<KPAboutWrapper_iPad>(shown))
      about = tablet->aboutViewController();
    return inWindow(about);
  })) << "no about screen over the presenter";
  driver.advance(0.5);
  return about;
}

// Taps `button`; the screen `shown` finds, once it is in the window.
template <typename Screen>
std::shared_ptr<Screen> tapThrough(plat::ui::HeadlessDriver& driver, const plat::ui::Button& button,
                                   const std::function<std::shared_ptr<Screen>()>& shown) {
  driver.tapView(button);
  std::shared_ptr<Screen> screen;
  EXPECT_TRUE(framesUntil(driver,
                          [&] {
                            screen = shown();
                            return inWindow(screen);
                          }))
      << "\"" << button.currentTitle() << "\" showed nothing";
  driver.advance(1);
  return screen;
}

// Taps "Settings": the settings screen, pushed on phones, the detail pane on
// tablets.
inline std::shared_ptr<KPSettingsViewController> openSettings(plat::ui::HeadlessDriver& driver,
                                                              KPAboutViewController& about) {
  return tapThrough<KPSettingsViewController>(driver, *about.settingsButton(), [&] {
    return about.container() ? about.container()->settingsViewController() : about.settingsViewController();
  });
}

// Taps "Video Tutorials": the tutorials screen.
inline std::shared_ptr<KPTutorialViewController> openTutorials(plat::ui::HeadlessDriver& driver,
                                                               KPAboutViewController& about) {
  return tapThrough<KPTutorialViewController>(driver, *about.tutorialButton(), [&] {
    return about.container() ? about.container()->tutorialViewController() : about.tutorialViewController();
  });
}

// The control of a settings row, scrolled into view first.
template <typename Control>
std::shared_ptr<Control> rowControl(plat::ui::HeadlessDriver& driver, KPSettingsViewController& settings,
                                    int64_t section, int64_t row, int64_t tag) {
  const auto path = plat::ui::IndexPath::forRowInSection(row, section);
  const auto table = settings.settingsTableView();
  table->scrollToRowAtIndexPathAtScrollPositionAnimated(path, plat::ui::ScrollPositionTop, false);
  driver.advance(0.5);
  const auto cell = table->cellForRowAtIndexPath(path);
  return cell ? std::dynamic_pointer_cast<Control>(cell->contentView()->viewWithTag(tag)) : nullptr;
}

// Taps the button `title` of the alert `presenter` shows and lets `then`
// seconds pass. (The driver's own
// lookup walks the window's chain of presented screens, which does not
// reach an alert that a screen inside a wrapper presents.)
inline bool pressAlertActionOver(plat::ui::HeadlessDriver& driver, plat::ui::ViewController& presenter,
                                 const std::string& title, double then = 0.5) {
  const auto alert =
      std::dynamic_pointer_cast<plat::ui::AlertController>(presenter.presentedViewController());
  const auto action = alert ? alert->actionWithTitle(title) : nullptr;
  const auto button = action ? alert->buttonForAction(*action) : nullptr;
  if (!button || !button->window()) return false;
  driver.tapView(*button);
  driver.advance(then);
  return true;
}

// The size of every listed session's history file, by session.
inline std::map<std::string, uintmax_t> historySizes() {
  std::map<std::string, uintmax_t> sizes;
  auto& store = KPSession::getSession();
  store.refreshSessionsOrder();
  for (int32_t i = 0; i < store.numberOfSessions(); ++i) {
    const auto name = store.getSessionAtIndex(i);
    if (!name) continue;
    std::error_code error;
    sizes[*name] = std::filesystem::file_size(
        oZCommon::getLibraryFolder(false) / *name / KPSession::kHistoryFileName, error);
  }
  return sizes;
}

// Over a current session and another one, both with undo steps: "Install" adds the two sample
// projects and drops its section; "Prune" empties the history of every
// session but the current one and keeps them all; "Delete" asks twice and
// then removes every session, the current one included.
inline void installPruneAndDelete(plat::ui::HeadlessDriver& driver, KPSettingsViewController& settings,
                                  const std::string& shotName) {
  auto& store = KPSession::getSession();
  const auto current = store.getCurrentSession();
  ASSERT_TRUE(current);
  const auto written = historySizes();
  const int32_t before = store.numberOfSessions();
  ASSERT_GT(written.at(*current), 0u) << "the editor's session has history";
  ASSERT_TRUE(std::any_of(written.begin(), written.end(), [&](const auto& session) {
    return session.first != *current && session.second > 0;
  })) << "another session has history to prune";

  const auto install =
      rowControl<plat::ui::Button>(driver, settings, 4, 0, KPSettingsViewController::kInstallSamplesTag);
  ASSERT_TRUE(install);
  driver.tapView(*install);
  driver.advance(0.5);
  EXPECT_EQ(store.numberOfSessions(), before + 2);
  EXPECT_EQ(KPSampleProjects::sampleProjectsInstalled(), 2);
  EXPECT_EQ(settings.settingsTableView()->numberOfSections(), 4);

  const auto sizes = historySizes();
  const auto prune =
      rowControl<plat::ui::Button>(driver, settings, 2, 0, KPSettingsViewController::kPruneSessionsTag);
  ASSERT_TRUE(prune);
  driver.tapView(*prune);
  driver.advance(0.5);
  ASSERT_TRUE(pressAlertActionOver(driver, settings, "Prune", 1));
  EXPECT_TRUE(driver.screenshotToPng(shot(shotName)));
  EXPECT_FALSE(settings.progressWheel()->running());
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  const auto pruned = historySizes();
  EXPECT_EQ(pruned.size(), sizes.size()) << "pruning keeps every session";
  for (const auto& [name, size] : pruned) {
    SCOPED_TRACE(name);
    EXPECT_EQ(size, name == *current ? sizes.at(name) : 0u);
  }

  const auto remove =
      rowControl<plat::ui::Button>(driver, settings, 2, 0, KPSettingsViewController::kDeleteSessionsTag);
  ASSERT_TRUE(remove);
  driver.tapView(*remove);
  driver.advance(0.5);
  ASSERT_TRUE(pressAlertActionOver(driver, settings, "Delete"));
  driver.advance(0.5);
  EXPECT_EQ(store.numberOfSessions(), before + 2) << "one answer is not enough";
  ASSERT_TRUE(pressAlertActionOver(driver, settings, "Yes, I mean it!"));
  driver.advance(0.5);
  EXPECT_EQ(store.numberOfSessions(), 0);
  EXPECT_FALSE(std::filesystem::exists(oZCommon::getLibraryFolder(false) / *current));
}

}  // namespace screenstest
