#pragma once

// The stored choice of the two-colour backgrounds: the file "gradientInfo"
// at the root of the data folder, one dictionary of eleven integers that the
// gradient picker and the picker's Colors source both read and write. The
// file is outside input: a value that is not an integer is skipped with a
// log line (the field keeps what it had), colours are cut to their low
// byte, and the caller range-checks the type and the preset before using
// them as indices.

#include <filesystem>

#include "core/oZColorFunctions.h"

struct KPGradientInfo {
  static constexpr const char* kFileName = "gradientInfo";

  int gradientType = 0;
  int aspectType = 0;
  oZRGBAColor color1{};
  oZRGBAColor color2{};

  static std::filesystem::path path();
  // Overlays the stored values on this; false when the file cannot be read
  // as a dictionary (nothing changes then).
  bool read();
  // Whole and atomically; false (and a log line) when it could not be written.
  bool write() const;
};
