#pragma once

// The navigation controller an editor presents whenever the user is to
// choose a session: its root is the one shared sessions screen; it pushes
// the image picker for a new session and takes images dropped onto it. Every
// outcome becomes one call of its browser delegate, the presenting editor:
// a chosen session (made current, then loaded), a picked or dropped image (a
// new document), or cancel (the open document stays).
//
// The presenter sets the browser delegate and showCancelButton (true when it
// holds a document) before presenting. Main thread only; dropped images are
// decoded on a background queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/KPSessionBrowserViewDelegate.h"
#include "io/picker/KPPhotoBrowserDelegate.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/NavigationController.h"

class KPPhotoBrowserViewController;
class KPSession;
class KPSessionBrowserContainer;
class KPSessionPhotoBrowserDelegate;

class KPSessionViewController : public plat::ui::NavigationController,
                                public KPSessionBrowserViewDelegate,
                                public KPPhotoBrowserDelegate,
                                public plat::ui::DropInteractionDelegate {
 public:
  static constexpr double kPickerWarmUpSeconds = 0.1;

  ~KPSessionViewController() override;

  // Makes the shared sessions screen reload from the store, when it exists;
  // from any thread (the reload runs on the main thread).
  static void updateSessions();
  // The shared sessions screen (null until a controller loaded its view).
  static std::shared_ptr<KPSessionBrowserContainer> sharedContainer();
  // Forgets the shared screen; for the end of the program and for tests.
  static void releaseSharedContainer();

  std::shared_ptr<KPSessionPhotoBrowserDelegate> browserDelegate() const { return browserDelegate_.lock(); }
  void setBrowserDelegate(const std::shared_ptr<KPSessionPhotoBrowserDelegate>& delegate) {
    browserDelegate_ = delegate;
  }
  bool showCancelButton() const { return showCancelButton_; }
  void setShowCancelButton(bool show) { showCancelButton_ = show; }
  bool controllerDismissedFromButton() const { return controllerDismissedFromButton_; }
  const std::shared_ptr<KPPhotoBrowserViewController>& photoBrowser();

  // KPSessionBrowserViewDelegate
  void createNewSession() override;
  void someSessionsDeleted() override;
  void currentSessionDeleted() override;
  void sessionSelectedFromView(const std::string& session,
                               const std::shared_ptr<plat::ui::View>& view) override;
  void photoBrowserViewCancelled() override;

  // KPPhotoBrowserDelegate (from the picker)
  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserMaskAtIndex(int32_t index) override;
  void photoBrowserCancelled() override {}
  void photoBrowserWillCancel() override {}

  // DropInteractionDelegate
  bool dropInteractionCanHandleSession(plat::ui::DropInteraction&,
                                       const plat::ui::DropSession& session) override;
  void dropInteractionPerformDrop(plat::ui::DropInteraction&, const plat::ui::DropSession& session) override;

 protected:
  explicit KPSessionViewController(KPSession& store);
  KPSessionViewController();

  void loadView() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  std::shared_ptr<KPSessionViewController> self();
  void warmUpPicker();
  void close(std::function<void()> completion);
  // Closes this controller; once closed, returns to the root and runs `then`.
  // A pick from the picker also announces the new session first.
  void closeForNewDocument(bool fromPicker, std::function<void(KPSessionPhotoBrowserDelegate&)> then);

  KPSession& mSessions;
  std::shared_ptr<KPPhotoBrowserViewController> mPhotoBroserViewController;
  std::shared_ptr<plat::ui::DropInteraction> dropInteraction_;
  std::weak_ptr<KPSessionPhotoBrowserDelegate> browserDelegate_;
  bool showCancelButton_ = false;
  bool controllerDismissedFromButton_ = false;
  bool closing_ = false;
};
