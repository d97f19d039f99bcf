#pragma once

// One editing page of the classic screen: a transparent view laid over the
// canvas (`pageView`) and a strip under it (`bottomStrip`). The main screen
// builds the five pages, installs the one shown and forwards every event a
// page may care about through the hooks below, in this order on a switch
// from A to B: A canPageChange (NO stops here), A pageWillDisappear, B
// pageWillAppear, A pageDidDisppear, B's views installed, B pageDidAppear.
//
// The base page is a placeholder: a clear view that takes no touches and an
// empty strip, so a tab whose page does not exist yet shows nothing and edits
// nothing. A page does render work only in doRunRenderLoop, which runs only
// while the page is visible. Main thread only.

#include <functional>
#include <memory>

#include "core/KPRenderLoop.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/KeyCommands.h"

namespace plat::ui {
class View;
}
class KPMainViewController;
class KPPageBottomStrip;

class KPFrontPage : public KPRenderLoop, public std::enable_shared_from_this<KPFrontPage> {
 public:
  // Makes the page and registers it with the render loop (held weakly).
  template <typename Page, typename... Args>
  static std::shared_ptr<Page> make(Args&&... args) {
    struct Made : Page {
      explicit Made(Args&&... a) : Page(std::forward<Args>(a)...) {}
    };
    std::shared_ptr<Page> page = std::make_shared<Made>(std::forward<Args>(args)...);
    page->registerForRendering();
    return page;
  }
  ~KPFrontPage() override;

  bool isVisible() const { return isVisible_; }
  void setIsVisible(bool visible) { isVisible_ = visible; }
  std::shared_ptr<KPMainViewController> viewController() const { return viewController_.lock(); }
  void setViewController(std::weak_ptr<KPMainViewController> controller) {
    viewController_ = std::move(controller);
  }
  virtual std::shared_ptr<plat::ui::View> pageView() const { return pageView_; }
  virtual std::shared_ptr<KPPageBottomStrip> bottomStrip() const { return bottomStrip_; }

  virtual bool canPageChange() { return true; }
  virtual void pageWillAppear();
  virtual void pageDidAppear();
  virtual void pageWillDisappear() {}
  virtual void pageDidDisppear();
  void runRenderLoop() override;
  virtual void doRunRenderLoop() {}
  virtual void setupButtons() {}
  virtual bool singleTouchPan() { return true; }
  virtual bool doubleTapZoom() { return true; }
  virtual void scrollViewIsZooming() {}
  virtual void scrollViewDidZoom() {}
  virtual void maskViewRemoved() {}
  virtual void willRotateToInterfaceOrientationDuration(int64_t /*orientation*/, double /*duration*/) {}
  virtual void didRotateFromInterfaceOrientation(int64_t /*orientation*/) {}
  virtual void viewWillTransitionToSize(plat::Size /*size*/) {}
  virtual void viewDidTransitionToSize(plat::Size /*size*/) {}
  virtual void mightDropImage() {}
  virtual void willShowLayerStack() {}
  virtual void willHideLayerStack() {}
  virtual void willShowLayerStackMenu() {}
  virtual void layerStackWillModify() {}
  virtual void layerStackModified() {}
  // A step that could not be saved was taken back: what the page shows of
  // the layers (handles, frames) must follow them again.
  virtual void stepTakenBack() {}
  virtual void willEditCurrentLayer() {}
  virtual void willShowExportDialog() {}
  virtual void willShowPhotosDialog() {}
  virtual void viewImageModeToggled() {}
  virtual void finalize() {}
  virtual void reprepare() {}

 protected:
  KPFrontPage();

  // Escape puts `panel` away while it is shown by calling `close` on this
  // page, the page's own way of putting it away. Declared before the panel
  // shows, so that what opens inside it later closes first.
  template <class Page>
  void closeOnEscape(const std::shared_ptr<plat::ui::View>& panel, void (Page::*close)()) {
    plat::ui::KeyCommands::setCloseAction(
        panel, std::weak_ptr<Page>(std::static_pointer_cast<Page>(shared_from_this())), close);
  }

 private:
  void registerForRendering();

  bool isVisible_ = false;
  std::weak_ptr<KPMainViewController> viewController_;
  std::shared_ptr<plat::ui::View> pageView_;
  std::shared_ptr<KPPageBottomStrip> bottomStrip_;
};
