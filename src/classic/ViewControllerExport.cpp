// The classic screen's export: the export button opens the dialog, each of
// its outcomes starts the matching export, the current mask goes into the
// mask library, and a project package can be offered in a new mail.

#include "classic/ViewController.h"
#include "classic/pages/KPFrontPage.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "io/export/KPExportViewController.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace fs = std::filesystem;
using plat::ui::MailComposeViewController;

namespace {

constexpr const char* kProjectPackageMimeType = "application/octet-stream";

// The running edition's name in the mail's subject; the main edition keeps
// the text as it is.
std::string editionMailSubject() {
  const auto appData = oZAppData::getAppData();
  std::string subject = L("Vorandel X project");
  if (appData->isClassicVersion())
    return KPCommonViewController::withProductName(std::move(subject), "Vorandel");
  if (appData->isKovaVersion()) return KPCommonViewController::withProductName(std::move(subject), "Quenlor");
  return subject;
}

}  // namespace

void ViewController::exportAction() {
  if (!oZAppData::getAppData()->getCurrentLayer()) {
    oZInfoView::showMessage(L("Nothing to export"));
    return;
  }
  auto dialog = plat::ui::ViewController::make<KPExportViewController>();
  mExportViewController = dialog;
  const auto top = oZUtility::topMostController();
  const auto host = top ? top->view() : view();
  dialog->setInvokingRect(exportButton_->convertRectToView(exportButton_->bounds(), host.get()));
  dialog->setDelegate(std::static_pointer_cast<KPExportViewControllerDelegate>(self()));
  dialog->showDialog();
  if (const auto page = currentFrontPage()) page->willShowExportDialog();
}

// Limited access lets the library take new photos, so the save goes ahead.
void ViewController::exportDialogCameraRoll(bool currentLayer) {
  photoPermissionReason_ = kReasonSave;
  withPhotoLibraryAccess([currentLayer](ViewController& screen) {
    currentLayer ? screen.saveMaskedImage() : screen.saveBlendedImage();
  });
}

void ViewController::exportDialogShare(bool currentLayer) {
  mExportViewController.reset();
  share(currentLayer);
}

void ViewController::exportDialogOpenWith(bool currentLayer) {
  mExportViewController.reset();
  openWith(currentLayer);
}

void ViewController::exportDialogExportPSD() {
  mExportViewController.reset();
  exportPSD();
}

void ViewController::exportDialogExportProject() {
  mExportViewController.reset();
  exportCurrentProject();
}

void ViewController::exportDialogClosed() {
  mExportViewController.reset();
}

// ---- Mask library

void ViewController::exportDialogMaskLibrary() {
  mExportViewController.reset();
  runAfterCover(L("Saving mask..."), kMaskSaveDelay, [](KPCommonViewController& screen) {
    saveCurrentMaskIntoLibrary(static_cast<ViewController&>(screen).maskLibrary_);
  });
}

// ---- Mail

void ViewController::emailFile(const fs::path& file) {
  if (!MailComposeViewController::canSendMail()) {
    oZInfoView::showMessage(L("No email setup"));
    return;
  }
  // A mail without the project would pass for one that carries it.
  auto bytes = plat::FileUtils::readFile(file);
  if (!bytes) {
    plat::logError("The project package {} cannot be read for the mail", file.string());
    return;
  }
  auto composer = plat::ui::ViewController::make<MailComposeViewController>();
  // The package's head is scrambled: a reader that took it for a zip archive
  // would find it broken.
  composer->addAttachmentDataMimeTypeFileName(std::move(*bytes), kProjectPackageMimeType,
                                              file.filename().string());
  composer->setMailComposeDelegate(
      std::static_pointer_cast<plat::ui::MailComposeViewControllerDelegate>(self()));
  composer->setSubject(editionMailSubject());
  composer->setMessageBodyIsHTML(L("Vorandel X project. Open them with Vorandel X app."), false);
  const auto top = oZUtility::topMostController();
  if (!top || !top->presentViewControllerAnimatedCompletion(composer, true, [file] {
        if (!plat::FileUtils::remove(file)) plat::logWarning("{} could not be deleted", file.string());
      }))
    plat::logError("The mail composer cannot be shown");
}

void ViewController::mailComposeControllerDidFinishWithResultError(MailComposeViewController&,
                                                                   plat::ui::MailComposeResult,
                                                                   const std::string&) {
  if (const auto top = oZUtility::topMostController()) top->dismissViewControllerAnimatedCompletion(true);
}
