#pragma once

// The name of a picture the editor saves where people browse their files
// (the photo library, a folder chosen from the share sheet): the program and
// the local time, "Vorandel 2026-12-15 09.30.12.png". Where that name is
// taken the library and the folder picker add " 2", " 3", ...

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

struct ExportFileName {
  static std::string at(plat::Date time, std::string_view extension);
};
