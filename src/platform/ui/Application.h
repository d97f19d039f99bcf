#pragma once

// The running program as the interface sees it: the key window that touches
// go to, hooks that see every touch event before it is dispatched, the
// lifecycle (each step told to the delegate, then posted on the default
// notification centre with the application as sender), opening of URLs and
// files, and quick actions.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Responder.h"

namespace plat::ui {

class Window;

enum class ApplicationState { Active, Inactive, Background };

inline constexpr const char* kApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunching";
inline constexpr const char* kApplicationWillResignActiveNotification = "ApplicationWillResignActive";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "ApplicationDidEnterBackground";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "ApplicationWillEnterForeground";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActive";
inline constexpr const char* kApplicationWillTerminateNotification = "ApplicationWillTerminate";

class Application : public Responder {
 public:
  using EventHook = std::function<void(const Event&)>;
  using HookId = uint64_t;

  static Application& shared();

  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

  HookId addEventHook(EventHook hook);
  void removeEventHook(HookId id);
  // Shows the event to every hook, then dispatches it to the key window.
  void sendEvent(const Event& event);

  ApplicationState applicationState() const { return state_; }
  void didFinishLaunchingWithOptions(const Value& options = Value());
  void willResignActive();
  void didEnterBackground();
  void willEnterForeground();
  void didBecomeActive();
  void willTerminate();

  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  // Hands the URL to the delegate; false (and a log line) for an empty URL or
  // when the delegate does not take it.
  bool openURLOptions(const std::string& url, const Value& options = Value());
  // The file URL of the absolute, normalised path (percent-encoded).
  static std::string fileURLForPath(const std::string& path);
  // `completion`, if given, learns whether the delegate handled the action.
  void performActionForShortcutItem(const ShortcutItem& item, std::function<void(bool)> completion = {});
  // Acts on the program's arguments (without the program name): each
  // "--shortcut=TYPE" performs that quick action and each argument that is
  // not an option is a file to open (as a file URL). Other options belong to other parts of
  // the program and are passed over. Answers whether everything was taken.
  bool openFromCommandLine(const std::vector<std::string>& arguments);
  // Whether the program argument names a file to open.
  static bool isFileArgument(const std::string& argument);

  // Back to a fresh, inactive application with no window, hooks or delegate
  // (tests).
  void reset();

 private:
  Application() = default;
  void post(const char* name, const Value& userInfo = Value());

  struct Hook {
    HookId id;
    EventHook hook;
  };
  std::weak_ptr<Window> keyWindow_;
  std::vector<Hook> hooks_;
  HookId nextHookId_ = 1;
  ApplicationState state_ = ApplicationState::Inactive;
  std::shared_ptr<ApplicationDelegate> delegate_;
};

}  // namespace plat::ui
