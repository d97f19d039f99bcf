#pragma once

// What a Home tool's toolbar asks of its bottom bar.

#include <optional>
#include <string>

class KPHomeToolToolbarDelegate {
 public:
  virtual ~KPHomeToolToolbarDelegate() = default;
  virtual void homeToolToolbarClose() = 0;
  virtual void homeToolToolbarAccept() = 0;
  // The tool's video tutorial; none hides the tutorial button.
  virtual std::optional<std::string> homeToolToolbarGetTutorialURL() = 0;
  // A command of a toolbar subclass of its own.
  virtual void homeToolToolbarCustomCommand(int /*command*/) {}
};
