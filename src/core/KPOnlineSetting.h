#pragma once

// The remote JSON setting: an object whose member "automaskTool" is a string
// holding a decimal number (other members are ignored).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/KPBGRemovalType.h"

struct KPOnlineSetting {
  std::string automaskTool;

  // Nothing, and the reason in `error`, for anything but a JSON object with a
  // string "automaskTool".
  static std::optional<KPOnlineSetting> decode(std::span<const uint8_t> bytes, std::string& error);
  // The service the setting names; None for an empty or unparsable number or
  // one outside 0..5.
  KPBGRemovalType removalType() const;
};
