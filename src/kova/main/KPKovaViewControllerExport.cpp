// The Kova main screen's export: the toolbar's export button presents a new
// export sheet each time; each report of the sheet starts the matching
// export that both screens share, or saves the current layer into the mask
// library.

#include "core/oZAppData.h"
#include "io/export/KPExportViewController.h"
#include "kova/main/KPEditSection.h"
#include "kova/main/KPKovaViewController.h"
#include "kova/main/KPMainToolbar.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/PresentationController.h"
#include "uikit/oZInfoView.h"

namespace ui = plat::ui;

void KPKovaViewController::mainToolbarExport() {
  // Every export needs a layer to export.
  if (!oZAppData::getAppData()->getCurrentLayer()) {
    oZInfoView::showMessage(L("Nothing to export"));
    return;
  }
  if (!exportViewController_) {
    exportViewController_ = ui::ViewController::make<KPExportViewController>();
    exportViewController_->setDelegate(std::static_pointer_cast<KPExportViewControllerDelegate>(self()));
    // A sheet over the editor off a phone; the phone's whole screen on one.
    exportViewController_->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
  }
  if (const auto section = currentSection()) section->exportWillStart();
  if (!presentViewControllerAnimatedCompletion(exportViewController_, true)) {
    plat::logWarning("The Kova screen could not present the export sheet");
    exportViewController_.reset();
    return;
  }
  // A tap beside the sheet closes it as its close button does.
  exportViewController_->presentationController()->setDelegate(exportViewController_);
}

std::shared_ptr<ui::View> KPKovaViewController::getExportButton() const {
  return mainToolbar_->exportButton();
}

std::shared_ptr<ui::View> KPKovaViewController::getTopToolbar() const {
  return mainToolbar_->isViewLoaded() ? mainToolbar_->view() : nullptr;
}

void KPKovaViewController::exportDialogCameraRoll(bool currentLayer) {
  exportViewController_.reset();
  photoPermissionReason_ = KPPhotoPermissionReason::savePhoto;
  switch (photoLibraryAccess()) {
    case LibraryAccess::undecided:
      requestPermissionToAccessPhotos();
      break;
    case LibraryAccess::refused:
      showNoPhotoPermission();
      break;
    case LibraryAccess::granted:
      currentLayer ? saveMaskedImage() : saveBlendedImage();
      break;
  }
}

void KPKovaViewController::exportDialogShare(bool currentLayer) {
  exportViewController_.reset();
  share(currentLayer);
}

void KPKovaViewController::exportDialogOpenWith(bool currentLayer) {
  exportViewController_.reset();
  openWith(currentLayer);
}

void KPKovaViewController::exportDialogExportPSD() {
  exportViewController_.reset();
  exportPSD();
}

void KPKovaViewController::exportDialogExportProject() {
  exportViewController_.reset();
  exportCurrentProject();
}

void KPKovaViewController::exportDialogMaskLibrary() {
  exportViewController_.reset();
  runAfterCover(L("Saving mask..."), kDeferral, [](KPCommonViewController& screen) {
    saveCurrentMaskIntoLibrary(static_cast<KPKovaViewController&>(screen).maskLibrary_);
  });
}

void KPKovaViewController::exportDialogClosed() {
  exportViewController_.reset();
}
