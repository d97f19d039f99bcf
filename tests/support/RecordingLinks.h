#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/LinkOpener.h"
#include "platform/ui/LinkOpenerBackend.h"

namespace testsupport {

// Takes links of the schemes it is told about, and keeps what it was given;
// nothing is ever launched.
struct RecordingLinks : plat::ui::LinkOpenerBackend {
  bool canOpenURL(const std::string& url) override {
    const auto scheme = plat::ui::LinkOpener::schemeOfURL(url);
    return scheme && std::find(handled.begin(), handled.end(), *scheme) != handled.end();
  }
  bool openURL(const std::string& url) override {
    opened.push_back(url);
    return canOpenURL(url);
  }
  std::vector<std::string> handled;
  std::vector<std::string> opened;
};

}  // namespace testsupport
