#pragma once

// A URL split into the parts the program reads: the scheme, the path and the
// query items, each percent-decoded ("+" stays a plus, as in URLs that are
// not form data). Parsing never fails outright: parts that are missing stay
// empty, and a string without a valid scheme has none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class URLComponents {
 public:
  struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // nothing for an item without "="
  };

  explicit URLComponents(std::string_view url);

  const std::optional<std::string>& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  const std::string& path() const { return path_; }
  // Nothing when the URL has no "?"; an empty list for a bare "?".
  const std::optional<std::vector<QueryItem>>& queryItems() const { return queryItems_; }
  bool isFileURL() const { return scheme_ && *scheme_ == "file"; }
  // The local path of a file URL (no host or "localhost"), decoded exactly;
  // nothing for other URLs, relative paths and paths holding a NUL byte,
  // which no file name can contain and which would cut the path short.
  std::optional<std::string> filePath() const;

  // "file://" and the absolute path with every byte other than unreserved
  // characters and "/" percent-encoded, so that "#", "?" and "%" in file
  // names come back unchanged through filePath().
  static std::string fileURLForPath(std::string_view absolutePath);

  // "%41" becomes "A"; malformed escapes are kept as they stand.
  static std::string percentDecode(std::string_view text);

 private:
  std::optional<std::string> scheme_;
  std::string host_;
  std::string path_;
  std::optional<std::vector<QueryItem>> queryItems_;
};

}  // namespace plat
