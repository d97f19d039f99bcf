#pragma once

// The desktop clipboard as the pasteboard's backend. SDL 2 carries text
// only, so text and URI lists go through the desktop clipboard while other
// types (images) stay in this program; once another program puts text on
// the clipboard, what this program stored gives way to it. SDL is only
// called on the main thread (with the video subsystem up); other threads
// see what this program stored last.

#include <map>
#include <string>
#include <vector>

#include "platform/photos/PasteboardBackend.h"

namespace plat::ui {

class SdlClipboardBackend : public photos::PasteboardBackend {
 public:
  static constexpr const char* kTextType = "text/plain;charset=utf-8";
  static constexpr const char* kURIListType = "text/uri-list";

  std::vector<std::string> types() const override;
  std::optional<std::vector<uint8_t>> dataForType(const std::string& type) const override;
  void setItems(std::map<std::string, std::vector<uint8_t>> items) override;
  int64_t changeCount() const override;

 private:
  // Takes up text another program put on the clipboard.
  void refresh() const;

  mutable std::map<std::string, std::vector<uint8_t>> items_;
  mutable std::string lastClipboardText_;
  mutable int64_t changeCount_ = 0;
};

}  // namespace plat::ui
