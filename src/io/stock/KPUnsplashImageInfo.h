#pragma once

// What the grid reads from one photo object of the second stock service:
// its size, its thumbnail and full-size addresses, and the photographer's
// name and page (on the configured web site, tagged with the application's
// name; nothing without a web root or a user name).

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class KPUnsplashImageInfo {
 public:
  static constexpr const char* kApplicationName = "Vorandel X";

  KPUnsplashImageInfo(const plat::Value& info, const std::string& webRoot);

  double width() const { return width_; }
  double height() const { return height_; }
  const std::string& imageThumbURL() const { return imageThumbURL_; }
  const std::string& imageFullResURL() const { return imageFullResURL_; }
  const std::string& name() const { return name_; }
  const std::optional<std::string>& userProfileLink() const { return userProfileLink_; }

  // `root` + `path` + the referral query, with what a URL may not hold escaped.
  static std::string referralLink(const std::string& root, const std::string& path);

 private:
  void parse(const plat::Value& info, const std::string& webRoot);

  double width_ = 0;
  double height_ = 0;
  std::string imageThumbURL_;
  std::string imageFullResURL_;
  std::string name_;
  std::optional<std::string> userProfileLink_;
};
