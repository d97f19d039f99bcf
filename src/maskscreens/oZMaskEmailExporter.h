#pragma once

// Mails mask packages: the platform's mail composer with each package
// attached as "KPMask<position>.qmask" (application/zip) and the edition's
// subject and body. The outcome arrives when the user closes the composer.

#include "maskscreens/oZMaskExporter.h"
#include "platform/ui/MailComposeViewController.h"

class oZMaskEmailExporter : public oZMaskExporter, public plat::ui::MailComposeViewControllerDelegate {
 public:
  static constexpr size_t kMaximumPackages = 4;

  oZMaskEmailExporter() = default;

  std::string getExportActionName() const override;
  bool exportMasks(const std::vector<std::filesystem::path>& packages) override;

  // The composer of the running export, until it is closed.
  const std::shared_ptr<plat::ui::MailComposeViewController>& composer() const { return composer_; }

  void mailComposeControllerDidFinishWithResultError(plat::ui::MailComposeViewController& controller,
                                                     plat::ui::MailComposeResult result,
                                                     const std::string& error) override;

 private:
  std::shared_ptr<plat::ui::MailComposeViewController> composer_;
};
