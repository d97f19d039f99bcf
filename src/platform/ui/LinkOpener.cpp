/*
 * Checks that a string starts with a well-formed scheme before the backend sees it. The
 * constructor and setBackend() both fall back to the desktop backend, so backend_ is never null
 * when a call is forwarded.
 */
#include "platform/ui/LinkOpener.h"

#include <cctype>

#include "platform/foundation/Log.h"
#include "platform/ui/DesktopLinkOpenerBackend.h"

namespace plat::ui {

LinkOpener& LinkOpener::shared() {
  static LinkOpener opener;
  return opener;
}

LinkOpener::LinkOpener() : backend_(std::make_shared<DesktopLinkOpenerBackend>()) {}

void LinkOpener::setBackend(std::shared_ptr<LinkOpenerBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_shared<DesktopLinkOpenerBackend>();
}

bool LinkOpener::canOpenURL(const std::string& url) {
  return schemeOfURL(url) && backend_->canOpenURL(url);
}

bool LinkOpener::openURL(const std::string& url) {
  if (!schemeOfURL(url)) {
    logWarning("Not a link: {}", url);
    return false;
  }
  return backend_->openURL(url);
}

std::optional<std::string> LinkOpener::schemeOfURL(std::string_view url) {
  const size_t colon = url.find(':');
  // A colon in front means an empty scheme, and ruling it out here keeps front() below valid.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) return std::nullopt;
  for (const char c : scheme) {
    // The character tests are undefined for negative values, hence the unsigned byte. "a+b:c"
    // gives "a+b", while "1a:b" and "a b:c" give none.
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isalnum(byte) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::string(scheme);
}

}  // namespace plat::ui
