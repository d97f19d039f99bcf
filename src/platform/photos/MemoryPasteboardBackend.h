#pragma once

#include "platform/photos/PasteboardBackend.h"

namespace plat::photos {

// The pasteboard of headless runs and tests: items kept in memory.
class MemoryPasteboardBackend : public PasteboardBackend {
 public:
  std::vector<std::string> types() const override;
  std::optional<std::vector<uint8_t>> dataForType(const std::string& type) const override;
  void setItems(std::map<std::string, std::vector<uint8_t>> items) override;
  int64_t changeCount() const override { return changeCount_; }

 private:
  std::map<std::string, std::vector<uint8_t>> items_;
  int64_t changeCount_ = 0;
};

}  // namespace plat::photos
