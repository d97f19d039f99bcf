#pragma once

// The program's answers to the application: the launch order, the pause flag
// of the render loop across the life cycle, the "LastSession" quick action,
// opened documents (mask packages, project packages, JSON projects), image
// files (as if dropped on the window), and the edit-image links of the
// sibling video application.
//
// Main thread only. The project and JSON installers run from one-shot timers
// of 0.04 s on the main run loop, so the cover they put up is drawn first.

#include <functional>
#include <memory>
#include <string>

#include "core/KPStartupInterface.h"
#include "platform/ui/ApplicationDelegate.h"

class KPLauncherViewController;
class KPStartupEditorState;
class NRWindow;

class AppDelegate : public plat::ui::ApplicationDelegate {
 public:
  static constexpr const char* kLastSessionShortcut = "LastSession";
  static constexpr const char* kEditImageScheme = "imageeditzadorozud";
  static constexpr const char* kEditImageKovaScheme = "imageeditvorandelkova";
  static constexpr const char* kImageToEditFileName = "vorandelImageToEdit.png";
  static constexpr double kInstallDelay = 0.04;
  // How long the shutdown waits for work in flight on the dispatch queues.
  static constexpr double kShutdownWaitSeconds = 30;
  // An image file opened is offered to the screen this often until it is taken.
  static constexpr double kImageOfferInterval = 0.25;
  static constexpr int kImageOfferAttempts = 16;

  using EditorStateFactory = std::function<std::shared_ptr<KPStartupEditorState>()>;

  // The editor state is made during launch, in its place in the order. A
  // factory that answers null leaves out every step that needs the state.
  AppDelegate(EditorStateFactory createEditorState,
              KPStartupInterface interface = KPStartupInterface::standard());
  ~AppDelegate() override;

  bool applicationDidFinishLaunchingWithOptions(plat::ui::Application& application,
                                                const plat::Value& options) override;
  void applicationWillResignActive(plat::ui::Application&) override;
  void applicationDidEnterBackground(plat::ui::Application&) override;
  void applicationWillEnterForeground(plat::ui::Application&) override;
  void applicationDidBecomeActive(plat::ui::Application&) override;
  void applicationWillTerminate(plat::ui::Application&) override;
  bool applicationOpenURLOptions(plat::ui::Application&, const std::string& url, const plat::Value&) override;
  void applicationPerformActionForShortcutItemCompletionHandler(
      plat::ui::Application&, const plat::ui::ShortcutItem& item,
      std::function<void(bool)> completion) override;

  // True when the link carried an image id (also when the image was missing).
  bool editImageWithScheme(const std::string& url);
  void openLastSession();
  // The end of the editor, on the main thread once its run loop has stopped:
  // work in flight on the dispatch queues ends, the screens go, the caches
  // the process kept for them are emptied, and the editor state waits for its
  // own work and goes too, so that nothing of the editor's is left running
  // or held for static destruction.
  void shutDown();

  std::shared_ptr<NRWindow> window() const { return window_; }
  std::shared_ptr<KPLauncherViewController> launcherViewController() const { return launcherViewController_; }
  // Null before launch.
  std::shared_ptr<KPStartupEditorState> editorState() const { return editorState_; }

 private:
  void setPaused(bool paused);
  bool openMaskPackage(const std::string& path);
  bool openProjectPackage(const std::string& path);
  bool openJSONProject(const std::string& path);
  bool openImageFile(const std::string& path);
  void takePendingImage(const std::string& tag);

  EditorStateFactory createEditorState_;
  KPStartupInterface interface_;
  std::shared_ptr<KPStartupEditorState> editorState_;
  std::shared_ptr<NRWindow> window_;
  std::shared_ptr<KPLauncherViewController> launcherViewController_;
  // Project packages staged whose install timer has not fired yet.
  std::shared_ptr<int> pendingProjectInstalls_ = std::make_shared<int>(0);
};
