#pragma once

// The one shared toast over the editor. Until the UI kit draws it, the
// message is written to the log so that no result goes unseen.
// Callable from any thread.

#include <string>

class oZInfoView {
 public:
  static void showMessage(const std::string& message);
};
