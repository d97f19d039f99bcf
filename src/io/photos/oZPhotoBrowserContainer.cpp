/*
 * Switches the Photos page between a permission notice and the photo browser. Loading the view
 * builds the notice and, without access, shows it and asks for permission; a grant removes it and
 * creates the browser. With access already given, the browser is made when the view is about to
 * appear. The warning about limited access is tied to a flag shared by all instances, so it is
 * considered once per run.
 */
#include "io/photos/oZPhotoBrowserContainer.h"

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "io/photos/oZPhotoBrowserView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

using plat::Rect;
using plat::photos::AuthorizationStatus;
using namespace plat::ui;

namespace {

// Main thread only.
bool gFirstAppearanceDone = false;

// Looked up as separate translation keys, one per label; buildNotice indexes this array by label,
// so it needs an entry for each of the four.
const char* const kNoticeLines[] = {"Can't access your photos", "You need to grant permission",
                                    "to access your photos", "on iOS settings app"};

}  // namespace

void oZPhotoBrowserContainer::resetFirstAppearance() {
  gFirstAppearanceDone = false;
}

bool oZPhotoBrowserContainer::accessGranted() {
  // The one-level question, which also answers "authorised" for limited access.
  return plat::photos::PhotoLibrary::shared()->authorizationStatus() == AuthorizationStatus::Authorized;
}

void oZPhotoBrowserContainer::viewDidLoad() {
  KPPhotoSourceViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color::fromBytes(28, 28, 28));
  // Built even when access is already granted, because removeNotice goes through the labels and
  // the button without null checks.
  buildNotice();
  if (accessGranted()) {
    removeNotice();
    return;
  }
  for (const auto& label : labels_) view()->addSubview(label);
  view()->addSubview(takeMeThereButton_);
  requestPermissionToAccessPhotos();
}

void oZPhotoBrowserContainer::buildNotice() {
  const double width = view()->bounds().width();
  for (size_t i = 0; i < labels_.size(); ++i) {
    // The first line is a heading with 10 extra points below it: the labels start at y 120, 160,
    // 190 and 220, and the last ends at 246, above the button at 270.
    labels_[i] = View::make<Label>(Rect{20, 120 + 30.0 * i + (i ? 10 : 0), width - 40, 26});
    labels_[i]->setText(L(kNoticeLines[i]));
    labels_[i]->setTextColor(plat::graphics::Color::white(i ? 0.7 : 1));
    labels_[i]->setFont(plat::graphics::Font::namedOrSystem("Verdana", i ? 15 : 19));
    labels_[i]->setTextAlignment(plat::graphics::TextAlignment::Center);
    labels_[i]->setAutoresizingMask(AutoresizingFlexibleWidth);
  }
  takeMeThereButton_ = View::make<Button>(ButtonType::Custom, Rect{width / 2 - 90, 270, 180, 44});
  takeMeThereButton_->setTitleForState(L("Take me there!"), ControlStateNormal);
  takeMeThereButton_->setTitleColorForState(plat::graphics::Color::white(), ControlStateNormal);
  takeMeThereButton_->setBackgroundColor(oZSettings::getSettings().getSchemeColorDark());
  takeMeThereButton_->setCornerRadius(6);
  takeMeThereButton_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
  // The container owns the button and the button keeps the action, so a strong pointer in it would
  // form a cycle and neither would be freed.
  std::weak_ptr<oZPhotoBrowserContainer> weak =
      std::static_pointer_cast<oZPhotoBrowserContainer>(shared_from_this());
  takeMeThereButton_->addTargetActionForControlEvents(
      this,
      [weak](Control&) {
        if (auto self = weak.lock()) self->openAppSettings();
      },
      ControlEventTouchUpInside);
}

void oZPhotoBrowserContainer::removeNotice() {
  for (const auto& label : labels_) label->removeFromSuperview();
  takeMeThereButton_->removeFromSuperview();
}

void oZPhotoBrowserContainer::requestPermissionToAccessPhotos() {
  std::weak_ptr<oZPhotoBrowserContainer> weak =
      std::static_pointer_cast<oZPhotoBrowserContainer>(shared_from_this());
  plat::photos::PhotoLibrary::shared()->requestAuthorization([weak](AuthorizationStatus status) {
    // Any other status leaves the notice and its settings button in place.
    if (status != AuthorizationStatus::Authorized) return;
    // View changes belong on the main thread, so the answer is carried there, and the container
    // may have gone by the time it runs.
    plat::DispatchQueue::main().async([weak] {
      auto self = weak.lock();
      if (!self) return;
      self->removeNotice();
      self->showPhotos();
    });
  });
}

void oZPhotoBrowserContainer::viewWillAppear(bool animated) {
  KPPhotoSourceViewController::viewWillAppear(animated);
  // Tried at each appearance until a browser exists; once there is one, it is kept with its album
  // and scroll position.
  if (!browserView_) showPhotos();
}

void oZPhotoBrowserContainer::setShowCancelButton(bool show) {
  showCancelButton_ = show;
  // The flag may be set before the button exists. The bar is then left without right-hand buttons,
  // and showPhotos adds the button once it has made it.
  navigationItem()->setRightBarButtonItems(
      show && cancelButton_ ? std::vector{cancelButton_} : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void oZPhotoBrowserContainer::viewDidAppear(bool animated) {
  KPPhotoSourceViewController::viewDidAppear(animated);
  if (gFirstAppearanceDone) return;
  // Set before the checks below, so the first appearance uses up the run's one chance even when no
  // warning is due.
  gFirstAppearanceDone = true;
  auto& settings = oZSettings::getSettings();
  if (settings.disablePhotoPermissionWarning()) return;
  // The read-write level is asked for explicitly because the one-level question in accessGranted
  // cannot tell limited from full access.
  if (plat::photos::PhotoLibrary::shared()->authorizationStatusForAccessLevel(
          plat::photos::AccessLevel::ReadWrite) != AuthorizationStatus::Limited)
    return;
  auto alert = AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Photo Permission"),
      L("You have granted limited access to your photos. Therefore, the app cannot access all your "
        "photos."),
      AlertControllerStyle::Alert);
  alert->addAction(
      AlertAction::actionWithTitleStyleHandler(L("Okay"), AlertActionStyle::Cancel, [](const AlertAction&) {
        // Saved only when the user taps Okay, so a run that ends with the alert still open does
        // not silence the next one.
        auto& prefs = oZSettings::getSettings();
        prefs.setDisablePhotoPermissionWarning(true);
        prefs.serialize();
      }));
  if (auto top = ViewController::topMostController())
    top->presentViewControllerAnimatedCompletion(alert, true);
}

void oZPhotoBrowserContainer::showPhotos() {
  if (accessGranted()) {
    const Rect b = view()->bounds();
    // The margin is read only here, so it has to be set before the browser is made: a view 800
    // high with a margin of 50 gives a browser 750 high.
    browserView_ = View::make<oZPhotoBrowserView>(Rect{b.x(), b.y(), b.width(), b.height() - bottomMargin_});
    browserView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The container makes itself the delegate, so a tapped photo comes back through
    // assetSelectedFromView.
    browserView_->setDelegate(std::static_pointer_cast<oZPhotoBrowserContainer>(shared_from_this()));
    view()->addSubview(browserView_);
  }
  std::weak_ptr<oZPhotoBrowserContainer> weak =
      std::static_pointer_cast<oZPhotoBrowserContainer>(shared_from_this());
  // Made whether or not access was granted, so the page can be cancelled from the notice as well.
  cancelButton_ = BarButtonItem::withImage(
      oZUtility::imageNamed("cancelSmall").value_or(plat::graphics::Image{}), [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->cancel();
      });
  if (showCancelButton_) navigationItem()->setRightBarButtonItems({cancelButton_});
}

void oZPhotoBrowserContainer::resetAll() {
  // Without a browser, as while the notice is up, there is no position to restore.
  if (browserView_) browserView_->scrollToLastPosition();
}

void oZPhotoBrowserContainer::cancel() {
  if (auto d = delegate()) d->photoBrowserViewCancelled();
}

void oZPhotoBrowserContainer::setDelegate(const std::shared_ptr<oZPhotoBrowserViewDelegate>& delegate) {
  delegate_ = delegate;
  if (browserView_) browserView_->setDelegate(delegate);
}

void oZPhotoBrowserContainer::openAppSettings() {
  DesktopServices::shared().openApplicationSettings();
}

void oZPhotoBrowserContainer::assetSelectedFromView(const std::shared_ptr<const plat::photos::Asset>& asset,
                                                    plat::ui::View*) {
  // Photos go to the photo source delegate, while cancel reports to the separate browser delegate.
  if (auto d = photoSourceDelegate()) d->photoSourceAssetSelected(*this, asset);
}
