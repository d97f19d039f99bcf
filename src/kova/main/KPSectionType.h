#pragma once

// Which edit section of the Kova main screen a section is.

#include <cstdint>

enum class KPSectionType : uint8_t { none = 0, editor = 1, transform = 2, mask = 3, filter = 4 };
