/*
 * Sends mask packages through the system mail composer and passes the user's outcome on to the
 * exporter's delegate. Each package file is read into memory and attached before the composer is
 * presented, so an unreadable one ends the export with nothing on screen. The composer is kept
 * from presentation until its callback arrives, and that callback turns the mail result into one
 * report. The exporter must be owned by a shared_ptr, because it hands itself out through
 * shared_from_this.
 */
#include "maskscreens/oZMaskEmailExporter.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"

using plat::ui::MailComposeResult;
using plat::ui::MailComposeViewController;
using plat::ui::ViewController;

std::string oZMaskEmailExporter::getExportActionName() const {
  return L("Emailing...");
}

bool oZMaskEmailExporter::exportMasks(const std::vector<std::filesystem::path>& packages) {
  const auto presenter = ViewController::topMostController();
  if (!MailComposeViewController::canSendMail() || !presenter) {
    reportFailed(L("Email Export failed"));
    return false;
  }
  auto composer = ViewController::make<MailComposeViewController>();
  for (size_t position = 0; position < packages.size(); ++position) {
    auto bytes = plat::FileUtils::readFile(packages[position]);
    // A mail that lacks a package the user chose would pass for complete.
    if (!bytes) {
      plat::logError("Mask package {} cannot be read for the mail", packages[position].string());
      reportFailed(L("Email Export failed"));
      return false;
    }
    // Attachments are numbered from zero in the order given, so two packages arrive as
    // KPMask0.qmask and KPMask1.qmask whatever their files are called.
    composer->addAttachmentDataMimeTypeFileName(std::move(*bytes), "application/zip",
                                                "KPMask" + std::to_string(position) + ".qmask");
  }
  composer->setMailComposeDelegate(
      std::dynamic_pointer_cast<plat::ui::MailComposeViewControllerDelegate>(shared_from_this()));
  composer->setSubject(editionText(L("Vorandel (X) mask")));
  composer->setMessageBodyIsHTML(
      editionText(
          L("Vorandel (X) mask files. Open them with Vorandel (X) app to load them into it's mask library")),
      false);
  // Stored before presenting and dropped again if presentation is refused, so composer() does not
  // keep returning one that never appeared.
  composer_ = composer;
  if (!presenter->presentViewControllerAnimatedCompletion(composer, true)) {
    composer_.reset();
    reportFailed(L("Email Export failed"));
    return false;
  }
  return true;
}

void oZMaskEmailExporter::mailComposeControllerDidFinishWithResultError(MailComposeViewController& controller,
                                                                        MailComposeResult result,
                                                                        const std::string& error) {
  // Held until the outcome is out, whatever the dismissal does to the composer.
  const auto self = shared_from_this();
  controller.dismissViewControllerAnimatedCompletion(true);
  composer_.reset();
  switch (result) {
    case MailComposeResult::Cancelled:
      reportCancelled();
      break;
    case MailComposeResult::Failed:
      reportFailed(error);
      break;
    // A draft saved for later counts as completed, just like a sent mail.
    case MailComposeResult::Saved:
    case MailComposeResult::Sent:
      reportCompleted();
      break;
  }
}
