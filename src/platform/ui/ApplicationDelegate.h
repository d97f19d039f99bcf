#pragma once

// What the program answers to the application: launch, the lifecycle steps,
// opened URLs and quick actions. Every method has a default, so a delegate
// implements only what it cares about.

#include <functional>
#include <string>

#include "platform/foundation/Value.h"

namespace plat::ui {

class Application;

// A quick action offered outside the program's windows (a desktop launcher
// entry, a command-line option).
struct ShortcutItem {
  std::string type;
  std::string localizedTitle;
  Value userInfo;
};

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  virtual bool applicationDidFinishLaunchingWithOptions(Application&, const Value&) { return true; }
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidEnterBackground(Application&) {}
  virtual void applicationWillEnterForeground(Application&) {}
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
  // Answers whether the URL was taken.
  virtual bool applicationOpenURLOptions(Application&, const std::string&, const Value&) { return false; }
  // Must call `completion` (at once or later) with whether the action was handled.
  virtual void applicationPerformActionForShortcutItemCompletionHandler(
      Application&, const ShortcutItem&, std::function<void(bool)> completion) {
    completion(false);
  }
};

}  // namespace plat::ui
