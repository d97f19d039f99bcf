#pragma once

// One note of a release: its text (already localised) and, for some, the
// clip that shows it.

#include <optional>
#include <string>

struct KPWhatsNewItemNode {
  std::string description;
  std::optional<std::string> image;  // a picture among the resources
  std::optional<std::string> link;   // a web link
  std::optional<std::string> video;  // an "mp4" clip among the resources
};
