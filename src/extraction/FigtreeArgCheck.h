#pragma once

// Checks a Gauss-transform function's arguments in order and logs the first
// bad one in the library's words.

#include <string>

#include "platform/foundation/Log.h"

class FigtreeArgCheck {
 public:
  explicit FigtreeArgCheck(std::string function) : function_(std::move(function)) {}

  FigtreeArgCheck& positive(const char* name, double value) {
    if (ok_ && !(value > 0)) fail(fmt::format("Input '{}' must be a positive number.", name));
    return *this;
  }
  FigtreeArgCheck& notNegative(const char* name, double value) {
    if (ok_ && !(value >= 0)) fail(fmt::format("Input '{}' must be a non-negative number.", name));
    return *this;
  }
  FigtreeArgCheck& pointer(const char* name, const void* value) { return pointerAs(function_, name, value); }
  // A pointer check reported under another function name.
  FigtreeArgCheck& pointerAs(const std::string& function, const char* name, const void* value) {
    if (ok_ && value == nullptr) {
      ok_ = false;
      plat::logError("{}: Input pointer '{}' is NULL.", function, name);
    }
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  void fail(const std::string& message) {
    ok_ = false;
    plat::logError("{}: {}", function_, message);
  }

  std::string function_;
  bool ok_ = true;
};
