/*
 * Turns the recipients, subject, body and attachments into a MIME message, writes it to the outbox
 * folder as an .eml file and opens that file with the default application. The members hold the
 * values until loadView() builds the text fields; from then on send() reads the user's edits back
 * before composing. Success, failure and cancelling all leave through finish(). A Sent result
 * means that a program took the file, not that the mail was delivered.
 */
#include "platform/ui/MailComposeViewController.h"

#include <chrono>
#include <ctime>
#include <span>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"

namespace plat::ui {

namespace {

// MIME's limit for a Base64 line, not counting the line break.
constexpr size_t kLineLength = 76;

// Returned by reference, so the setter assigns through it.
std::optional<std::filesystem::path>& outboxOverride() {
  static std::optional<std::filesystem::path> directory;
  return directory;
}

// Header values lose line breaks (and other controls) so they stay one line.
std::string headerSafe(const std::string& value) {
  std::string result;
  // Read as unsigned, so the bytes of UTF-8 text, 0x80 and up, pass the test. "a\r\nCc: b" becomes
  // "aCc: b", which can't start a header of its own.
  for (unsigned char c : value) {
    if (c >= 0x20 && c != 0x7f) result.push_back(char(c));
  }
  return result;
}

// A quote or backslash would upset the quoted name in the part's headers, and a slash would make
// it a path. A name with nothing left becomes "attachment".
std::string fileNameSafe(const std::string& value) {
  std::string result;
  for (char c : headerSafe(value)) {
    if (c != '"' && c != '\\' && c != '/') result.push_back(c);
  }
  return result.empty() ? "attachment" : result;
}

bool isAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// ASCII text goes out as it is; other text becomes a MIME encoded word, so "é" turns into
// "=?UTF-8?B?w6k=?=".
std::string encodedWord(const std::string& text) {
  if (isAscii(text)) return text;
  return "=?UTF-8?B?" +
         Base64::encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) + "?=";
}

// The last line ends in a line break too, so a boundary can follow directly. 60 bytes encode to 80
// characters, which makes lines of 76 and 4; empty input gives an empty string.
std::string wrappedBase64(std::span<const uint8_t> bytes) {
  const std::string encoded = Base64::encode(bytes);
  std::string result;
  for (size_t start = 0; start < encoded.size(); start += kLineLength) {
    result += encoded.substr(start, kLineLength) + "\r\n";
  }
  return result;
}

// Items left empty by the clean-up are skipped without a stray comma: "", "a", "b" gives "a, b".
std::string joined(const std::vector<std::string>& items) {
  std::string result;
  for (const auto& item : items) {
    const std::string safe = headerSafe(item);
    if (safe.empty()) continue;
    if (!result.empty()) result += ", ";
    result += safe;
  }
  return result;
}

std::string rfc2822Date() {
  const std::time_t now = std::time(nullptr);
  // UTC, to match the fixed +0000 in the format.
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

// Splits at commas and semicolons, trims spaces and drops blank entries: " a ; ,b" gives "a" and
// "b".
std::vector<std::string> splitAddresses(const std::string& text) {
  std::vector<std::string> result;
  std::string current;
  auto flush = [&] {
    const auto first = current.find_first_not_of(' ');
    const auto last = current.find_last_not_of(' ');
    if (first != std::string::npos) result.push_back(current.substr(first, last - first + 1));
    current.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ';') {
      flush();
    } else {
      current.push_back(c);
    }
  }
  // The last address has no separator after it.
  flush();
  return result;
}

}  // namespace

MailComposeViewController::MailComposeViewController() {
  setModalPresentationStyle(ModalPresentationStyle::FormSheet);
}

std::filesystem::path MailComposeViewController::outboxDirectory() {
  if (outboxOverride()) return *outboxOverride();
  return Paths::libraryDirectory() / "Outbox";
}

void MailComposeViewController::setOutboxDirectory(std::optional<std::filesystem::path> directory) {
  outboxOverride() = std::move(directory);
}

// Creates the folder as a side effect. The error_code overloads report failure as false instead of
// throwing, and a folder that already exists is no error.
bool MailComposeViewController::canSendMail() {
  std::error_code error;
  std::filesystem::create_directories(outboxDirectory(), error);
  return !error && std::filesystem::is_directory(outboxDirectory(), error);
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
  to_ = std::move(recipients);
  // Once the view is loaded the field must follow, or readFields() would put the old text back.
  if (toField_) toField_->setText(joined(to_));
}

void MailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
  cc_ = std::move(recipients);
}

void MailComposeViewController::setSubject(std::string subject) {
  subject_ = std::move(subject);
  if (subjectField_) subjectField_->setText(headerSafe(subject_));
}

void MailComposeViewController::setMessageBodyIsHTML(std::string body, bool isHTML) {
  body_ = std::move(body);
  html_ = isHTML;
  if (bodyView_) bodyView_->setText(body_);
}

void MailComposeViewController::addAttachmentDataMimeTypeFileName(std::vector<uint8_t> data,
                                                                  std::string mimeType,
                                                                  std::string fileName) {
  attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

void MailComposeViewController::readFields() {
  // Before loadView() there are no fields and the members stand as set. The three fields are made
  // together, so one test covers them all. Cc has no field and keeps its value.
  if (!toField_) return;
  to_ = splitAddresses(toField_->text());
  subject_ = subjectField_->text();
  body_ = bodyView_->text();
}

std::string MailComposeViewController::messageText() const {
  // The boundary must not occur inside a part. The bodies are Base64, whose standard alphabet has
  // no hyphen, so no body line can look like a delimiter.
  const std::string boundary = "vorandel-" + UUID::random().uuidString();
  std::string message;
  message += "To: " + joined(to_) + "\r\n";
  if (!cc_.empty()) message += "Cc: " + joined(cc_) + "\r\n";
  message += "Subject: " + encodedWord(headerSafe(subject_)) + "\r\n";
  message += "Date: " + rfc2822Date() + "\r\n";
  // X-Unsent asks mail programs that know it to open the message as a draft for editing.
  message += "MIME-Version: 1.0\r\nX-Unsent: 1\r\n";
  // The empty line ends the message headers; each part below ends its own headers the same way.
  message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  message += "--" + boundary + "\r\n";
  message += std::string("Content-Type: ") + (html_ ? "text/html" : "text/plain") + "; charset=UTF-8\r\n";
  message += "Content-Transfer-Encoding: base64\r\n\r\n";
  message += wrappedBase64(std::span(reinterpret_cast<const uint8_t*>(body_.data()), body_.size()));
  for (const auto& attachment : attachments_) {
    const std::string name = fileNameSafe(attachment.fileName);
    const std::string type = headerSafe(attachment.mimeType);
    message += "--" + boundary + "\r\n";
    message += "Content-Type: " + (type.empty() ? std::string("application/octet-stream") : type) +
               "; name=\"" + name + "\"\r\n";
    message += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
    message += "Content-Transfer-Encoding: base64\r\n\r\n";
    message += wrappedBase64(attachment.data);
  }
  // The trailing "--" marks the end of the last part.
  message += "--" + boundary + "--\r\n";
  return message;
}

void MailComposeViewController::send() {
  // Another press of Send is ignored until the hand-over has reported back.
  if (handingOver_) return;
  readFields();
  if (!canSendMail()) {
    finish(MailComposeResult::Failed, "the outbox folder cannot be made");
    return;
  }
  const auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The random piece keeps two messages written in the same second apart.
  const auto file = outboxDirectory() / ("message-" + std::to_string(stamp) + "-" +
                                         UUID::random().uuidString().substr(0, 8) + ".eml");
  if (!AtomicFile::write(file, messageText())) {
    finish(MailComposeResult::Failed, "the message could not be written");
    return;
  }
  writtenFile_ = file;
  // Set before the call, so a callback that runs at once can still clear it.
  handingOver_ = true;
  // The controller may be gone before the answer comes, and then nothing is reported.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  DesktopServices::shared().openWithDefaultApplication(file, [weakSelf, file](bool handedOver) {
    auto self = std::static_pointer_cast<MailComposeViewController>(weakSelf.lock());
    if (!self) return;
    self->handingOver_ = false;
    if (handedOver) {
      self->finish(MailComposeResult::Sent, "");
    } else {
      self->finish(MailComposeResult::Failed, "no mail program took " + file.string());
    }
  });
}

void MailComposeViewController::cancel() {
  finish(MailComposeResult::Cancelled, "");
}

// A delegate gets the result and the dismissal is left to it; without one, a presented controller
// dismisses itself. The error text is logged only for failures.
void MailComposeViewController::finish(MailComposeResult result, const std::string& error) {
  if (result == MailComposeResult::Failed) logError("MailComposeViewController : {}", error);
  if (auto d = mailComposeDelegate()) {
    d->mailComposeControllerDidFinishWithResultError(*this, result, error);
  } else if (presentingViewController()) {
    dismissViewControllerAnimatedCompletion(true);
  }
}

void MailComposeViewController::loadView() {
  auto root = View::make<View>(Rect{0, 0, 540, 620});
  root->setBackgroundColor(graphics::Color::white());
  setView(root);
  auto bar = View::make<Toolbar>(Rect{0, 0, 540, Toolbar::kHeight});
  bar->setAutoresizingMask(AutoresizingFlexibleWidth);
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  // The buttons hold the controller weakly: it owns the view that holds them, and a strong
  // reference would keep both alive for good.
  auto self = [weakSelf] { return std::static_pointer_cast<MailComposeViewController>(weakSelf.lock()); };
  bar->setItems({BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel,
                                               [self](BarButtonItem&) {
                                                 if (auto c = self()) c->cancel();
                                               }),
                 BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace),
                 BarButtonItem::withTitle(
                     "Send",
                     [self](BarButtonItem&) {
                       if (auto c = self()) c->send();
                     },
                     BarButtonItemStyle::Done)});
  root->addSubview(bar);
  // The fields start from values set before the view was loaded. Their frames fit the 540 by 620
  // root: 12 on either side of 516, 8 on either side of 524, and 8 left below the body, which ends
  // at 612.
  toField_ = View::make<TextField>(Rect{12, 52, 516, 32});
  toField_->setPlaceholder("To");
  toField_->setText(joined(to_));
  subjectField_ = View::make<TextField>(Rect{12, 90, 516, 32});
  subjectField_->setPlaceholder("Subject");
  subjectField_->setText(headerSafe(subject_));
  bodyView_ = View::make<TextView>(Rect{8, 130, 524, 482});
  bodyView_->setText(body_);
  for (const auto& field : {toField_, subjectField_}) {
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setAutoresizingMask(AutoresizingFlexibleWidth);
    root->addSubview(field);
  }
  // The body alone also grows in height, so it takes up the extra space when the sheet is taller.
  bodyView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  root->addSubview(bodyView_);
}

}  // namespace plat::ui
