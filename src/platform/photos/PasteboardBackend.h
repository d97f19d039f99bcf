#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plat::photos {

// Where the pasteboard's items live: typed data by MIME type ("image/png",
// "text/uri-list", "text/plain;charset=utf-8"), as desktop clipboards hold
// them. The interface layer plugs in the desktop clipboard; the memory
// backend serves headless runs and tests. Called under the pasteboard's lock.
class PasteboardBackend {
 public:
  virtual ~PasteboardBackend() = default;
  virtual std::vector<std::string> types() const = 0;
  virtual std::optional<std::vector<uint8_t>> dataForType(const std::string& type) const = 0;
  // Replaces everything on the pasteboard.
  virtual void setItems(std::map<std::string, std::vector<uint8_t>> items) = 0;
  // Grows with every change of the contents, from this program or another.
  virtual int64_t changeCount() const = 0;
};

}  // namespace plat::photos
