#include "core/AppDelegate.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "core/KPPackageInstaller.h"
#include "core/KPStartupEditorState.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "document/KPSession.h"
#include "kova/main/KPLauncherViewController.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCaches.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/DropSession.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "screens/KPOnboardingViewController.h"
#include "screens/KPWhatsNewController.h"
#include "screens/KPWhatsNewViewController.h"
#include "uikit/NRWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kReadingProjectMessage = "Reading project";

// Exact and case-sensitive, as documents are told apart by their extension.
std::string extensionOf(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string{} : name.substr(dot + 1);
}

std::optional<std::string> firstIdOf(const std::vector<plat::URLComponents::QueryItem>& items) {
  for (const auto& item : items) {
    if (item.name == "id") return item.value && !item.value->empty() ? item.value : std::nullopt;
  }
  return std::nullopt;
}

// Waits for the dispatch queues' jobs while running what they post to the
// main queue, since some wait for that (a sync onto the main queue).
bool finishDispatchedWork(double seconds) {
  constexpr double kSlice = 0.01;
  const auto clock = plat::Clock::steady();
  const double deadline = clock->now() + seconds;
  while (!plat::WorkerPool::shared().waitUntilIdle(kSlice)) {
    plat::RunLoop::main().runPending();
    if (clock->now() > deadline) return false;
  }
  return true;
}

// The first-run pages and the what's-new sheet come before any screen that
// takes a picture, and the user closes them in their own time.
bool startPagesAreUp() {
  const auto top = plat::ui::ViewController::topMostController();
  if (!top) return false;
  if (std::dynamic_pointer_cast<KPOnboardingViewController>(top) ||
      std::dynamic_pointer_cast<KPWhatsNewViewController>(top))
    return true;
  const auto navigation = std::dynamic_pointer_cast<plat::ui::NavigationController>(top);
  return navigation && !navigation->viewControllers().empty() &&
         std::dynamic_pointer_cast<KPWhatsNewController>(navigation->viewControllers().front());
}

// As if dropped on the middle of the window: the open project takes it as a
// new layer, the session browser as a new project. At start the window is
// still putting up its first screen, so the offer is made again for a while,
// and for as long as the start's own pages are up.
void offerImageFile(const std::weak_ptr<NRWindow>& weakWindow, const KPStartupInterface& interface,
                    const std::string& path, int attemptsLeft) {
  const auto offerAgain = [&](int attempts) {
    plat::DispatchQueue::main().after(
        AppDelegate::kImageOfferInterval,
        [weakWindow, interface, path, attempts] { offerImageFile(weakWindow, interface, path, attempts); });
  };
  const auto window = weakWindow.lock();
  if (window && startPagesAreUp()) return offerAgain(attemptsLeft);
  const plat::Rect bounds = window ? window->bounds() : plat::Rect{};
  if (window && plat::ui::DropInteraction::offerDroppedFiles(*window, {path}, {bounds.midX(), bounds.midY()}))
    return;
  if (attemptsLeft <= 1) {
    plat::logWarning("Nothing on the screen took the image {}", path);
    interface.showMessage(L("Open a project to add the image"));
    return;
  }
  offerAgain(attemptsLeft - 1);
}

}  // namespace

AppDelegate::AppDelegate(EditorStateFactory createEditorState, KPStartupInterface interface)
    : createEditorState_(std::move(createEditorState)), interface_(std::move(interface)) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunchingWithOptions(plat::ui::Application&, const plat::Value&) {
  // The program's own fonts (the newer screens' scheme fonts among them)
  // before any screen asks for one.
  if (!plat::graphics::FontRegistry::addResourceFonts(plat::Bundle::resourceDirectory()))
    plat::logError("The program's fonts cannot be added; the interface falls back to the system's");
  // Analytics and crash reports are local files that need no configuration;
  // the navigation-bar appearance waits for navigation bars in the view system.
  window_ = plat::ui::View::make<NRWindow>(std::make_shared<plat::ui::Screen>());
  editorState_ = createEditorState_ ? createEditorState_() : nullptr;
  launcherViewController_ = plat::ui::ViewController::make<KPLauncherViewController>();
  window_->setRootViewController(launcherViewController_);
  window_->makeKeyAndVisible();
  window_->setTintColor(oZSettings::getSettings().getSchemeColorPrimary());
  if (editorState_) {
    editorState_->setLoadingLastSession(false);
    if (!editorState_->isClassicVersion()) editorState_->installSampleProjects();
  } else {
    plat::logWarning("Launched without an editor state");
  }
  // Before the library move lists the folders, so no leftover is copied.
  KPPackageInstaller::removeLeftovers();
  if (!oZMaskLibrary::isMaskLibraryShared()) oZMaskLibrary::makeMaskLibraryShared();
  return true;
}

void AppDelegate::setPaused(bool paused) {
  if (editorState_) editorState_->setPauseMetalRenderLoop(paused);
}

void AppDelegate::applicationWillResignActive(plat::ui::Application&) {
  setPaused(true);
}
void AppDelegate::applicationDidEnterBackground(plat::ui::Application&) {
  setPaused(true);
}
void AppDelegate::applicationWillTerminate(plat::ui::Application&) {
  setPaused(true);
}
void AppDelegate::shutDown() {
  setPaused(true);
  // Work on the shared queues (an export being saved, a preview) uses the
  // editor state, the screens and the GPU, so it ends first.
  if (!finishDispatchedWork(kShutdownWaitSeconds)) {
    plat::logWarning("Shutdown: work on the dispatch queues still running after {} s; ending without it",
                     kShutdownWaitSeconds);
  }
  auto& application = plat::ui::Application::shared();
  if (window_ && application.keyWindow() == window_) application.setKeyWindow(nullptr);
  launcherViewController_.reset();
  window_.reset();
  plat::ProcessCaches::emptyAll();
  if (editorState_) editorState_->shutDown();
  editorState_.reset();
}

void AppDelegate::applicationDidBecomeActive(plat::ui::Application&) {
  setPaused(false);
}

void AppDelegate::applicationWillEnterForeground(plat::ui::Application&) {
  setPaused(false);
  interface_.updatePasteboard();
}

void AppDelegate::applicationPerformActionForShortcutItemCompletionHandler(
    plat::ui::Application&, const plat::ui::ShortcutItem& item, std::function<void(bool)> completion) {
  setPaused(false);
  if (item.type == kLastSessionShortcut) openLastSession();
  if (completion) completion(true);
}

void AppDelegate::openLastSession() {
  if (editorState_) editorState_->setLoadingLastSession(true);
}

bool AppDelegate::applicationOpenURLOptions(plat::ui::Application&, const std::string& url,
                                            const plat::Value&) {
  setPaused(false);
  const plat::URLComponents components(url);
  if (!components.isFileURL()) return editImageWithScheme(url);
  const std::optional<std::string> path = components.filePath();
  if (!path) {
    plat::logError("Not a local file path: {}", url);
    return false;
  }
  const std::string extension = extensionOf(*path);
  if (extension == "qmask") return openMaskPackage(*path);
  if (extension == "vdl" || extension == "zip") return openProjectPackage(*path);
  if (extension == "vjt") return openJSONProject(*path);
  if (plat::ui::DropSession({*path}, {}).canLoadImages()) return openImageFile(*path);
  plat::logWarning("{} is neither an image nor a document the editor opens", *path);
  interface_.showMessage(L("This file cannot be opened"));
  return false;
}

bool AppDelegate::openImageFile(const std::string& path) {
  offerImageFile(window_, interface_, path, kImageOfferAttempts);
  return true;
}

bool AppDelegate::openMaskPackage(const std::string& path) {
  std::string error;
  fs::path staging = KPPackageInstaller::stageOpenedFile(path, KPPackageInstaller::kMaskStagingName,
                                                         KPPackageInstaller::kMaxMaskPackageBytes, error);
  if (staging.empty()) {
    plat::logError("{}", error);
    staging = oZCommon::getLibraryFolder(false) / KPPackageInstaller::kMaskStagingName;
  }
  KPPackageInstaller(interface_).installMask(staging);
  return true;
}

bool AppDelegate::openProjectPackage(const std::string& path) {
  // A package still waiting for its timer holds the fixed staging name; one
  // opened meanwhile gets a name of its own instead of replacing that copy.
  const std::string stagingName = *pendingProjectInstalls_ == 0
                                      ? std::string(KPPackageInstaller::kProjectStagingName)
                                      : KPPackageInstaller::uniqueProjectStagingName();
  std::string error;
  const fs::path staging = KPPackageInstaller::stageOpenedFile(
      path, stagingName.c_str(), KPPackageInstaller::kMaxProjectPackageBytes, error);
  if (staging.empty()) {
    plat::logError("Error = {}", error);
    interface_.showMessage("Error importing project");
    return false;
  }
  interface_.coverApp(kReadingProjectMessage, true);
  ++*pendingProjectInstalls_;
  plat::Timer::scheduled(kInstallDelay, false,
                         [interface = interface_, staging, pending = pendingProjectInstalls_](plat::Timer&) {
                           KPPackageInstaller(interface).installProject(staging);
                           --*pending;
                         });
  return true;
}

bool AppDelegate::openJSONProject(const std::string& path) {
  interface_.coverApp(kReadingProjectMessage, true);
  plat::Timer::scheduled(kInstallDelay, false, [interface = interface_, file = fs::path(path)](plat::Timer&) {
    KPPackageInstaller(interface).installJSONProject(file);
    interface.uncover();
  });
  return true;
}

bool AppDelegate::editImageWithScheme(const std::string& url) {
  const plat::URLComponents components(url);
  if (!components.scheme() || !components.queryItems()) {
    plat::logError("Malformed URL: {}", url);
    return false;
  }
  if (*components.scheme() != kEditImageScheme && *components.scheme() != kEditImageKovaScheme) {
    plat::logError("Unable to handle scheme URL: {}", url);
    return false;
  }
  const std::optional<std::string> tag = firstIdOf(*components.queryItems());
  if (!tag) {
    plat::logError("Malformed URL: {}", url);
    return false;
  }
  takePendingImage(*tag);
  plat::logInfo("URL = {}", url);
  return true;
}

void AppDelegate::takePendingImage(const std::string& tag) {
  const auto container = oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier);
  if (!container || !editorState_) return;
  const fs::path file = *container / kImageToEditFileName;
  // The image comes from another program: its header is checked against the
  // largest picture we open before any pixel memory is taken.
  const auto source = plat::imageio::ImageSource::createWithFile(file);
  std::optional<plat::graphics::Image> image = source ? source->createUprightImage() : std::nullopt;
  if (!image) {
    plat::logWarning("No readable image to edit at {} (unreadable, or larger than {} pixels)", file.string(),
                     plat::imageio::ImageSource::kMaximumPixelCount);
    return;
  }
  editorState_->unloadCurrentProject();
  KPSession::getSession().unsetSession();
  editorState_->setPendingImageToEdit(std::make_shared<const plat::graphics::Image>(std::move(*image)));
  editorState_->setVideoEditorImageTag(tag);
  interface_.reloadUI();
  std::error_code error;
  if (fs::remove(file, error)) {
    plat::logInfo("Photo file {} removed", file.string());
  } else {
    plat::logError("Unable to remove file: {}", file.string());
  }
}
