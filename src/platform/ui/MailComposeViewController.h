#pragma once

// Writes an e-mail for the desktop's mail client to send: recipients,
// subject, a plain or HTML body and attachments become an .eml message
// (MIME, marked unsent so clients open it as a draft) written atomically
// into the outbox folder, which is then handed to the default application.
// The screen shows the fields with Cancel and Send; the delegate hears the
// result. Line breaks in recipients, subject and file names are dropped so
// they cannot add header lines.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace plat::ui {

class MailComposeViewController;
class TextField;
class TextView;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

class MailComposeViewControllerDelegate {
 public:
  virtual ~MailComposeViewControllerDelegate() = default;
  // `error` is empty unless the result is Failed.
  virtual void mailComposeControllerDidFinishWithResultError(MailComposeViewController&, MailComposeResult,
                                                             const std::string& error) = 0;
};

class MailComposeViewController : public ViewController {
 public:
  struct Attachment {
    std::vector<uint8_t> data;
    std::string mimeType;
    std::string fileName;
  };

  // Whether messages can be written: the outbox folder exists or can be made.
  static bool canSendMail();
  // Library/Outbox unless set.
  static std::filesystem::path outboxDirectory();
  static void setOutboxDirectory(std::optional<std::filesystem::path> directory);

  void setToRecipients(std::vector<std::string> recipients);
  void setCcRecipients(std::vector<std::string> recipients);
  void setSubject(std::string subject);
  void setMessageBodyIsHTML(std::string body, bool isHTML);
  void addAttachmentDataMimeTypeFileName(std::vector<uint8_t> data, std::string mimeType,
                                         std::string fileName);
  const std::vector<std::string>& toRecipients() const { return to_; }
  const std::string& subject() const { return subject_; }

  std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_.lock(); }
  void setMailComposeDelegate(const std::shared_ptr<MailComposeViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }

  // The message as it would be written (fields as edited on screen).
  std::string messageText() const;
  // Writes the message and, once the mail program has taken it or not, tells
  // the delegate (Sent, or Failed with why). Ignored while a send is pending.
  void send();
  void cancel();
  // The file the last send wrote.
  const std::filesystem::path& writtenFile() const { return writtenFile_; }

 protected:
  MailComposeViewController();

  void loadView() override;

 private:
  void readFields();
  void finish(MailComposeResult result, const std::string& error);

  std::vector<std::string> to_;
  std::vector<std::string> cc_;
  std::string subject_;
  std::string body_;
  bool html_ = false;
  std::vector<Attachment> attachments_;
  std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
  std::filesystem::path writtenFile_;
  bool handingOver_ = false;
  std::shared_ptr<TextField> toField_;
  std::shared_ptr<TextField> subjectField_;
  std::shared_ptr<TextView> bodyView_;
};

}  // namespace plat::ui
