#pragma once

#include <string>

namespace plat::ui {

// Who hands links to other programs: the desktop's registered handlers by
// default; tests plug in a recorder so that nothing is ever launched.
class LinkOpenerBackend {
 public:
  virtual ~LinkOpenerBackend() = default;
  // Whether some program takes links of the URL's scheme.
  virtual bool canOpenURL(const std::string& url) = 0;
  // Hands the URL over; false when no program took it.
  virtual bool openURL(const std::string& url) = 0;
};

}  // namespace plat::ui
