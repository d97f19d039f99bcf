#pragma once

// One tutorial video of the lists: its title, its picture and where it is
// streamed from.

#include <optional>
#include <string>

struct oZTutorial {
  std::string tutorialName;
  std::string iconName;
  // No video file ships with the program: both stay empty.
  std::optional<std::string> videoFileName;
  std::optional<std::string> videoExtention;
  std::string streamingURL;
  // Names the device kind and the entry's place; nothing reads it.
  std::string queryURL;
};
