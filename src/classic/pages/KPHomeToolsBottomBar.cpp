/*
 * Keeps the table of tool factories and gives the behaviour a tool's bottom bar has unless it
 * overrides it. The bar makes its toolbar and canvas view on first request and acts as the
 * toolbar's delegate. Cancel and accept, from the toolbar or from the bar's own Kova buttons, meet
 * in the same two methods, which report the closing to the bar's delegate. The bar does not take
 * itself off the screen; that is left to whoever receives the report.
 */
#include "classic/pages/KPHomeToolsBottomBar.h"

#include <map>

#include "classic/KPMainViewController.h"
#include "classic/pages/KPHomeToolBottomBarDelegate.h"
#include "classic/pages/KPHomeToolToolbar.h"
#include "classic/pages/KPHomeToolView.h"
#include "core/oZAppData.h"
#include "features/KPSlideDownBar.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "uikit/YBBlurButton.h"

namespace ui = plat::ui;
using plat::graphics::Color;

namespace {

// Built on first use, so a tool may register from a static initialiser in another source file
// whatever the order in which they run.
std::map<std::string, KPHomeToolsBottomBar::Factory>& registry() {
  static std::map<std::string, KPHomeToolsBottomBar::Factory> tools;
  return tools;
}

}  // namespace

// Registering a name again replaces its factory; removing a name that is not there does nothing.
void KPHomeToolsBottomBar::registerTool(const std::string& className, Factory factory) {
  if (factory) {
    registry()[className] = std::move(factory);
  } else {
    registry().erase(className);
  }
}

// The factory runs on each call, so whether two calls share a bar is up to the factory.
std::shared_ptr<KPHomeToolsBottomBar> KPHomeToolsBottomBar::makeTool(const std::string& className) {
  const auto found = registry().find(className);
  return found == registry().end() ? nullptr : found->second();
}

void KPHomeToolsBottomBar::resetRegistry() {
  registry().clear();
}

KPHomeToolsBottomBar::~KPHomeToolsBottomBar() = default;

// The buttons come first because that step creates slideBar_, which the slide step needs. In the
// classic interface slideBar_ stays null and both steps do nothing.
void KPHomeToolsBottomBar::viewDidLoad() {
  ViewController::viewDidLoad();
  const bool kova = oZAppData::getAppData()->isUIKova();
  view()->setBackgroundColor(kova ? Color{kKovaBackgroundWhite, kKovaBackgroundWhite, kKovaBackgroundWhite, 1}
                                  : Color::clear());
  installCancelAndApplyButtons();
  installSlideStuff();
}

void KPHomeToolsBottomBar::installCancelAndApplyButtons() {
  if (!oZAppData::getAppData()->isUIKova()) return;
  // The bar owns slideBar_, which holds these callbacks; a strong pointer in them would be a cycle
  // that keeps the bar alive for good.
  std::weak_ptr<KPHomeToolsBottomBar> weak =
      std::static_pointer_cast<KPHomeToolsBottomBar>(shared_from_this());
  slideBar_ = std::make_shared<KPSlideDownBar>(
      KPSlideDownBar::Style{.buttonBottomGap = 1,
                            .buttonCornerRadius = 4,
                            .buttonWhite = 0.2,
                            .indicatorResizing = ui::AutoresizingFlexibleLeftMargin |
                                                 ui::AutoresizingFlexibleRightMargin |
                                                 ui::AutoresizingFlexibleBottomMargin},
      KPSlideDownBar::Actions{.cancel =
                                  [weak] {
                                    // The locked pointer keeps the bar alive until the call
                                    // returns, even if the delegate drops its own reference while
                                    // handling the close.
                                    if (const auto self = weak.lock()) self->homeToolToolbarClose();
                                  },
                              .apply =
                                  [weak] {
                                    if (const auto self = weak.lock()) self->homeToolToolbarAccept();
                                  },
                              .mightSlideDown =
                                  [weak] {
                                    if (const auto self = weak.lock()) self->settingsMightSlideDown();
                                  }});
  slideBar_->installButtons(*view(), KPDataUIInterface::getDataUIInterface()->bottomMargin());
}

void KPHomeToolsBottomBar::installSlideStuff() {
  if (slideBar_) slideBar_->installSlide(view());
}

// The editor is held weakly, and passing null clears the link. The row buttons lose their targets
// for every event (~0U sets all the bits), so whoever brings them back has to wire them again as
// well as show and enable them.
void KPHomeToolsBottomBar::setupButtons(const std::shared_ptr<KPMainViewController>& viewController) {
  viewController_ = viewController;
  if (!viewController) return;
  for (int index = 0; index < 6; ++index) {
    const auto button = viewController->rowButton(index);
    button->setAlpha(0);
    button->setEnabled(false);
    button->removeTargetActionForControlEvents(nullptr, ~0U);
  }
  viewController->rightButtonLabel(1)->setText("");
  viewController->rightButtonLabel(2)->setText("");
}

// The title is copied once, when the toolbar is made, so the bar needs its title before the first
// call. The toggle flag is reset on every call, so an override that offers the toggle sets it
// after calling this one, and before the toolbar's view loads.
std::shared_ptr<KPHomeToolToolbar> KPHomeToolsBottomBar::toolbar() {
  if (!toolbar_) {
    toolbar_ = ui::ViewController::make<KPHomeToolToolbar>();
    toolbar_->setTitle(title());
    toolbar_->setDelegate(std::static_pointer_cast<KPHomeToolsBottomBar>(shared_from_this()));
  }
  toolbar_->setEnableToggleViewLayerButton(false);
  return toolbar_;
}

std::shared_ptr<KPHomeToolView> KPHomeToolsBottomBar::toolView() {
  if (!toolView_) toolView_ = ui::View::make<KPHomeToolView>();
  return toolView_;
}

void KPHomeToolsBottomBar::notifyClosed() {
  if (const auto owner = delegate()) owner->homeToolBottomBarClosed(*this);
}

void KPHomeToolsBottomBar::homeToolToolbarClose() {
  notifyClosed();
}

// Reports just what cancelling does, so a tool with a result to apply has to do that in its own
// override before notifying.
void KPHomeToolsBottomBar::homeToolToolbarAccept() {
  notifyClosed();
}
