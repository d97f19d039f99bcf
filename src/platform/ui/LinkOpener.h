#pragma once

// Opens links with other programs (a sibling application's own scheme, a
// store page in the browser), as opposed to Application::openURLOptions,
// which hands a URL to this program's delegate. Only URLs that begin with a
// well-formed scheme are passed on. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/LinkOpenerBackend.h"

namespace plat::ui {

class LinkOpener {
 public:
  // Over the desktop's handlers until another backend is set.
  static LinkOpener& shared();

  // Null goes back to the desktop's handlers.
  void setBackend(std::shared_ptr<LinkOpenerBackend> backend);

  bool canOpenURL(const std::string& url);
  // False (and a log line) when the URL is malformed or no program took it.
  bool openURL(const std::string& url);

  // The scheme before ":" when it is letters, then letters, digits, "+", "-"
  // or "."; none otherwise.
  static std::optional<std::string> schemeOfURL(std::string_view url);

 private:
  LinkOpener();
  std::shared_ptr<LinkOpenerBackend> backend_;
};

}  // namespace plat::ui
